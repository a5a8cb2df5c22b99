// Culling works on world-space bounds before anything is sorted: a square that holds the sprite
// at any turn is tested first, so objects off screen cost a position and a rectangle test, no
// rotation. The placement list is reused and does not allocate once warm.
#include "platform/render/Renderer.h"

#include <algorithm>
#include <cmath>

#include "platform/render/Camera.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/SceneObject.h"

namespace hd {
namespace {

float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }

template <std::size_t N>
Rect Bounds(const Vec2 (&points)[N]) {
    float x0 = points[0].x, x1 = x0, y0 = points[0].y, y1 = y0;
    for (const Vec2& p : points) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

Rect LocalCover(const SpriteRenderer& r) {
    if (r.TiledSize.x != 0 || r.TiledSize.y != 0) {
        return {-r.TiledSize.x / 2, -r.TiledSize.y / 2, r.TiledSize.x, r.TiledSize.y};
    }
    const Sprite& s = *r.Sprite;
    return {-s.Pivot.x * s.Size.x, -s.Pivot.y * s.Size.y, s.Size.x, s.Size.y};
}

// The farthest the cover reaches from the object's origin, at any rotation, with room for the
// rounding of the exact corners.
float Reach(const Rect& l, Vec3 scale) {
    float x = std::max(std::abs(l.x), std::abs(l.x + l.w)), y = std::max(std::abs(l.y), std::abs(l.y + l.h));
    return std::hypot(x * scale.x, y * scale.y) * 1.001f;
}

}  // namespace

Vec2 Renderer::Placement::ToLocal(Vec2 world) const {
    Vec2 d = world - Position;
    return {Dot(d, AxisX) / Dot(AxisX, AxisX), Dot(d, AxisY) / Dot(AxisY, AxisY)};
}

Vec2 Renderer::View::ToScreen(Vec2 world) const {
    return ScreenShape::Current().Size / 2 + (world - Camera) * PixelsPerUnit;
}

DrawStats Renderer::LastStats() const { return device_.LastStats(); }

void Renderer::Draw() {
    if (!device_.IsOpen()) return;
    device_.BeginFrame(Background);
    SpriteRenderer::BeginDrawnFrame();
    if (const Camera* camera = Camera::Main()) {
        View view{camera->WorldView(), camera->Trans().Position().XY(), camera->PixelsPerUnit()};
        Collect(view);
        for (std::size_t i = 0; i < visible_.size();) i = DrawFrom(i, view);
    }
    DrawLayers();
    device_.EndFrame();
}

void Renderer::Collect(const View& view) {
    visible_.clear();
    const std::vector<SpriteRenderer*>& all = SpriteRenderer::Registered();
    for (std::size_t i = 0; i < all.size(); ++i) {
        SpriteRenderer* r = all[i];
        if (!r->Enabled() || !r->Sprite) continue;
        const SceneObject& o = r->Object();
        const Transform& t = o.Trans();
        Vec3 scale = t.LossyScale();
        Rect local = LocalCover(*r);
        if (scale.x == 0 || scale.y == 0 || local.w <= 0 || local.h <= 0) continue;
        Vec2 at = t.Position().XY();
        float reach = Reach(local, scale);
        if (!Rect{at.x - reach, at.y - reach, 2 * reach, 2 * reach}.Overlaps(view.World)) continue;
        if (o.Destroying() || !o.ActiveInHierarchy()) continue;
        float rotation = t.Rotation();
        Placement p{r->Order, static_cast<int>(i), r, at, Rotate({scale.x, 0}, rotation),
                    Rotate({0, scale.y}, rotation), local};
        const Rect& l = p.Local;
        Vec2 corners[4] = {p.ToWorld({l.x, l.y}), p.ToWorld({l.x + l.w, l.y}), p.ToWorld({l.x + l.w, l.y + l.h}),
                           p.ToWorld({l.x, l.y + l.h})};
        if (Bounds(corners).Overlaps(view.World)) visible_.push_back(p);
    }
    std::sort(visible_.begin(), visible_.end(), [](const Placement& a, const Placement& b) {
        return a.Order != b.Order ? a.Order < b.Order : a.Index < b.Index;
    });
}

// Placements of one tiled image in a row of the draw order (the ground's overlapping segments)
// are drawn together, so that a piece lying inside another piece of the row is drawn once.
std::size_t Renderer::DrawFrom(std::size_t first, const View& view) {
    const Placement& p = visible_[first];
    if (!IsTiled(p)) {
        p.Sprite->MarkDrawn();
        DrawCell(p, view, p.Local, {}, false);
        return first + 1;
    }
    pieces_.clear();
    std::size_t end = first;
    for (; end < visible_.size() && SameTiles(visible_[end], p); ++end) {
        visible_[end].Sprite->MarkDrawn();
        CollectTiles(visible_[end], view);
    }
    for (std::size_t i = 0; i < pieces_.size(); ++i) {
        if (!InsideAnother(i)) DrawCell(*pieces_[i].From, view, pieces_[i].Cell, pieces_[i].Area, true);
    }
    return end;
}

bool Renderer::IsTiled(const Placement& p) { return p.Sprite->TiledSize.x != 0 || p.Sprite->TiledSize.y != 0; }

bool Renderer::SameTiles(const Placement& a, const Placement& b) {
    return IsTiled(a) && a.Order == b.Order && a.Sprite->Sprite == b.Sprite->Sprite && a.Sprite->Tint == b.Sprite->Tint;
}

// The grid has a tile's pivot on the object's origin; only tiles that reach the view are visited.
void Renderer::CollectTiles(const Placement& p, const View& view) {
    const Sprite& sprite = *p.Sprite->Sprite;
    float tw = sprite.Size.x, th = sprite.Size.y;
    if (tw <= 0 || th <= 0) return;
    float ox = -sprite.Pivot.x * tw, oy = -sprite.Pivot.y * th;
    const Rect& w = view.World;
    Vec2 viewCorners[4] = {p.ToLocal({w.x, w.y}), p.ToLocal({w.x + w.w, w.y}), p.ToLocal({w.x + w.w, w.y + w.h}),
                           p.ToLocal({w.x, w.y + w.h})};
    Rect seen = p.Local.Intersect(Bounds(viewCorners));
    int i0 = static_cast<int>(std::floor((seen.x - ox) / tw)),
        i1 = static_cast<int>(std::ceil((seen.x + seen.w - ox) / tw));
    int j0 = static_cast<int>(std::floor((seen.y - oy) / th)),
        j1 = static_cast<int>(std::ceil((seen.y + seen.h - oy) / th));
    // Shared edges come from one expression, so neighbouring tiles meet without cracks.
    auto edgeX = [&](int i) { return ox + static_cast<float>(i) * tw; };
    auto edgeY = [&](int j) { return oy + static_cast<float>(j) * th; };
    const Rect& l = p.Local;
    for (int j = j0; j < j1; ++j) {
        float y0 = std::max(edgeY(j), l.y), y1 = std::min(edgeY(j + 1), l.y + l.h);
        for (int i = i0; i < i1; ++i) {
            float x0 = std::max(edgeX(i), l.x), x1 = std::min(edgeX(i + 1), l.x + l.w);
            if (x1 <= x0 || y1 <= y0) continue;
            ImageArea area{(x0 - edgeX(i)) / tw, (y0 - edgeY(j)) / th, (x1 - edgeX(i)) / tw, (y1 - edgeY(j)) / th};
            pieces_.push_back({&p, {x0, y0, x1 - x0, y1 - y0}, area, FootprintOf(p, {x0, y0}, {x1, y1})});
        }
    }
}

// Corners in world thousandths, so that segments whose grids agree up to rounding match. Turned
// pieces keep their two corners as they are and only ever match an identical piece.
Renderer::Footprint Renderer::FootprintOf(const Placement& p, Vec2 corner, Vec2 farCorner) {
    auto milli = [](float v) { return std::lround(v * 1000); };
    Vec2 a = p.ToWorld(corner), b = p.ToWorld(farCorner);
    bool upright = p.AxisX.y == 0 && p.AxisY.x == 0;
    if (upright) {
        Vec2 low{std::min(a.x, b.x), std::min(a.y, b.y)}, high{std::max(a.x, b.x), std::max(a.y, b.y)};
        a = low;
        b = high;
    }
    return {milli(a.x), milli(a.y), milli(b.x), milli(b.y), upright};
}

// A piece inside another piece of the same row is redundant: both show the same image at the
// same place. Of identical pieces the first is kept.
bool Renderer::InsideAnother(std::size_t index) const {
    const Footprint& f = pieces_[index].Where;
    for (std::size_t k = 0; k < pieces_.size(); ++k) {
        if (k == index) continue;
        const Footprint& g = pieces_[k].Where;
        bool same = f.X0 == g.X0 && f.Y0 == g.Y0 && f.X1 == g.X1 && f.Y1 == g.Y1;
        if (same ? k < index
                 : f.Upright && g.Upright && g.X0 <= f.X0 && g.Y0 <= f.Y0 && f.X1 <= g.X1 && f.Y1 <= g.Y1) {
            return true;
        }
    }
    return false;
}

void Renderer::DrawCell(const Placement& p, const View& view, Rect cell, ImageArea area, bool joined) {
    Vec2 world[4] = {p.ToWorld({cell.x, cell.y}), p.ToWorld({cell.x + cell.w, cell.y}),
                     p.ToWorld({cell.x + cell.w, cell.y + cell.h}), p.ToWorld({cell.x, cell.y + cell.h})};
    if (!Bounds(world).Overlaps(view.World)) return;
    Vec2 screen[4] = {view.ToScreen(world[0]), view.ToScreen(world[1]), view.ToScreen(world[2]),
                      view.ToScreen(world[3])};
    device_.DrawQuad(*p.Sprite->Sprite, screen, area, p.Sprite->Tint, joined);
}

int Renderer::AddScreenLayer(int order, std::function<void(Painter&)> draw) {
    int id = nextLayerId_++;
    layers_.emplace(std::pair{order, id}, Layer{std::move(draw)});
    return id;
}

void Renderer::RemoveScreenLayer(int id) {
    auto it = std::find_if(layers_.begin(), layers_.end(), [id](const auto& l) { return l.first.second == id; });
    if (it == layers_.end()) return;
    // A layer may remove itself (or a later one) while the layers are drawing.
    if (drawingLayers_) {
        it->second.Removed = true;
    } else {
        layers_.erase(it);
    }
}

void Renderer::DrawLayers() {
    drawingLayers_ = true;
    for (auto& [key, layer] : layers_) {
        if (!layer.Removed) layer.Draw(device_);
    }
    drawingLayers_ = false;
    std::erase_if(layers_, [](const auto& l) { return l.second.Removed; });
}

}  // namespace hd
