// From 4:3 to 21:9 the logical screen fills the whole output, so the renderer's viewport is all
// of it; beyond, the nearest shape sits between bars. SDL maps touch events into the viewport
// (whatever sets it), so touches arrive as 0..1 of the screen itself, bars or none. The scale is
// set by hand rather than with SDL's logical size, which would also rewrite mouse events.
#include "platform/render/RenderDevice.h"

#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "platform/render/DrawRecord.h"
#include "platform/render/PageFiller.h"
#include "platform/render/SdlColor.h"
#include "platform/render/SoftwareBlit.h"
#include "platform/render/TextCache.h"
#include "platform/trace/Log.h"

namespace hd {
namespace {

constexpr double TextIdleSeconds = 3;
constexpr int PagePixelBytes = 4;  // the atlas pages' ARGB8888
// How many times the pixels that changed an atlas texture's update may copy, to make it one.
constexpr int64_t UploadSlack = 2;

double Seconds() { return static_cast<double>(SDL_GetTicks64()) / 1000.0; }

std::optional<SDL_Rect> DisplayBoundsOf(int display) {
    SDL_Rect bounds;
    if (display < 0 || SDL_GetDisplayBounds(display, &bounds) != 0) return std::nullopt;
    return bounds;
}

}  // namespace

struct RenderDevice::CopyTarget {
    SDL_FRect Dst{0, 0, 0, 0};
    double Angle = 0;
    SDL_RendererFlip Flip = SDL_FLIP_NONE;
};

RenderDevice::RenderDevice() = default;

SDL_Rect RenderDevice::Viewport() const { return {viewport_.x, viewport_.y, viewport_.w, viewport_.h}; }

RenderDevice::~RenderDevice() { Close(); }

bool RenderDevice::Open(const RenderOptions& options) {
    Close();
    if (options.Headless) {
        target_ = SDL_CreateRGBSurfaceWithFormat(0, options.Width, options.Height, 32, SDL_PIXELFORMAT_ARGB8888);
        renderer_ = target_ ? SDL_CreateSoftwareRenderer(target_) : nullptr;
    } else {
        videoInit_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
        windowedW_ = options.Width;
        windowedH_ = options.Height;
        SDL_Rect place{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.Width, options.Height};
        if (options.Fullscreen && videoInit_) place = DisplayBoundsOf(0).value_or(place);
        window_ = videoInit_ ? SDL_CreateWindow("Harrowdusk", place.x, place.y, place.w, place.h, flags) : nullptr;
        if (window_ && options.Fullscreen) EnterFullscreen();
        if (window_) {
            renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
            if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        }
    }
    if (!renderer_) {
        Log::Error(std::string("render: cannot open the ") + (options.Headless ? "off-screen target" : "window") + ": " +
                   SDL_GetError());
        Close();
        return false;
    }
    SDL_RendererInfo info;
    software_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    text_ = std::make_unique<TextCache>(renderer_, target_ != nullptr);
    FitOutput();
    return true;
}

void RenderDevice::Close() {
    text_.reset();
    ClearPages();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (target_) SDL_FreeSurface(target_);
    if (videoInit_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    renderer_ = nullptr;
    window_ = nullptr;
    target_ = nullptr;
    videoInit_ = false;
    vertices_.clear();
    indices_.clear();
    clips_.clear();
    shape_ = {};
    ScreenShape::SetCurrent(shape_);
}

// Leaving full screen asks for the window's own size again: not every video driver keeps it.
void RenderDevice::ToggleFullscreen() {
    if (!window_) return;
    if (!(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP)) {
        SDL_GetWindowSize(window_, &windowedW_, &windowedH_);
        EnterFullscreen();
        return;
    }
    SDL_SetWindowFullscreen(window_, 0);
    SDL_SetWindowSize(window_, windowedW_, windowedH_);
    SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

// The window is laid over its whole display first: where no window manager applies the
// full-screen state, that state alone leaves the window at its size, off the display's corner.
void RenderDevice::EnterFullscreen() {
    if (std::optional<SDL_Rect> display = DisplayBoundsOf(SDL_GetWindowDisplayIndex(window_))) {
        SDL_SetWindowPosition(window_, display->x, display->y);
        SDL_SetWindowSize(window_, display->w, display->h);
    }
    SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
}

Vec2 RenderDevice::WindowSize() const {
    int w = outputW_, h = outputH_;
    if (window_) SDL_GetWindowSize(window_, &w, &h);
    return {static_cast<float>(std::max(w, 1)), static_cast<float>(std::max(h, 1))};
}

Vec2 RenderDevice::NormalizedToScreen(float nx, float ny) const {
    Vec2 size = shape_.Size;
    return {nx * size.x, (1 - ny) * size.y};
}

Vec2 RenderDevice::WindowToScreen(int windowX, int windowY) const {
    Vec2 window = WindowSize();
    float px = static_cast<float>(windowX) * static_cast<float>(outputW_) / window.x;
    float py = static_cast<float>(windowY) * static_cast<float>(outputH_) / window.y;
    return NormalizedToScreen((px - static_cast<float>(viewport_.x)) / static_cast<float>(viewport_.w),
                              (py - static_cast<float>(viewport_.y)) / static_cast<float>(viewport_.h));
}

void RenderDevice::FitOutput() {
    if (!renderer_) return;
    SDL_GetRendererOutputSize(renderer_, &outputW_, &outputH_);
    shape_ = ScreenShape::ForOutput(static_cast<float>(outputW_), static_cast<float>(outputH_));
    ScreenShape::SetCurrent(shape_);
    // Whole output pixels: the largest box of the screen's shape, centred (all of it from 4:3 to 21:9).
    int w = std::max(outputW_, 1), h = std::max(outputH_, 1);
    float fit = std::min(static_cast<float>(w) / shape_.Size.x, static_cast<float>(h) / shape_.Size.y);
    int boxW = std::min(w, static_cast<int>(std::lround(shape_.Size.x * fit)));
    int boxH = std::min(h, static_cast<int>(std::lround(shape_.Size.y * fit)));
    viewport_ = {(w - boxW) / 2, (h - boxH) / 2, boxW, boxH};
    // The viewport is taken in output pixels only while the scale is 1.
    SDL_RenderSetScale(renderer_, 1, 1);
    SDL_Rect viewport = Viewport();
    SDL_RenderSetViewport(renderer_, &viewport);
    SDL_RenderSetScale(renderer_, ScaleX(), ScaleY());
    scale_ = ScaleY();
}

int RenderDevice::AddPage(SDL_Surface* surface) {
    if (!renderer_) {
        Log::Error("render: cannot make an atlas page without a renderer");
        SDL_FreeSurface(surface);
        return -1;
    }
    // Off screen the pages are copied from by hand; a texture is made only if SDL itself must draw
    // from one, which spares the start a copy of every page.
    Page page{nullptr, surface->w, surface->h, target_ ? surface : nullptr};
    if (!target_) {
        page.Texture = MakeTexture(surface);
        SDL_FreeSurface(surface);
        if (!page.Texture) return -1;
    }
    pages_.push_back(page);
    return static_cast<int>(pages_.size()) - 1;
}

SDL_Texture* RenderDevice::MakeTexture(SDL_Surface* surface) const {
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer_, surface);
    if (!texture) {
        Log::Error(std::string("render: cannot make an atlas texture: ") + SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    // Filtering in software costs more than the copy itself; headless frames are for checks.
    SDL_SetTextureScaleMode(texture, software_ ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    return texture;
}

SDL_Texture* RenderDevice::TextureOf(Page& page) {
    if (!page.Texture && page.Pixels) page.Texture = MakeTexture(page.Pixels);
    return page.Texture;
}

void RenderDevice::ClearPages() {
    if (filler_) filler_->Detach();
    filler_ = nullptr;
    updates_.clear();
    for (const Page& p : pages_) {
        if (p.Texture) SDL_DestroyTexture(p.Texture);
        SDL_FreeSurface(p.Pixels);
    }
    pages_.clear();
    batchTexture_ = nullptr;
    vertices_.clear();
    indices_.clear();
}

void RenderDevice::UpdatePage(int page, const SDL_Rect& rect, const SDL_Surface* from) {
    if (page < 0 || page >= static_cast<int>(pages_.size())) return;
    const Page& p = pages_[static_cast<std::size_t>(page)];
    if (p.Pixels && p.Pixels != from) {
        for (int y = rect.y; y < rect.y + rect.h; ++y) {
            std::copy_n(static_cast<const Uint8*>(from->pixels) + y * from->pitch + rect.x * PagePixelBytes,
                        rect.w * PagePixelBytes,
                        static_cast<Uint8*>(p.Pixels->pixels) + y * p.Pixels->pitch + rect.x * PagePixelBytes);
        }
    }
    updates_.resize(pages_.size());
    PageUpdate& u = updates_[static_cast<std::size_t>(page)];
    u.From = from;
    u.Boxes.push_back(rect);
}

void RenderDevice::UploadPages() {
    for (std::size_t page = 0; page < updates_.size(); ++page) Upload(page);
}

// One update of the box around all the changes, unless that box is mostly pixels that did not
// change (sprites drawn far apart on a page): then one update for each.
void RenderDevice::Upload(std::size_t page) {
    PageUpdate& u = updates_[page];
    // A page with no texture yet has nothing to update: the texture is made from its pixels as they are.
    if (!pages_[page].Texture) u.Boxes.clear();
    if (u.Boxes.empty()) return;
    SDL_Rect all = u.Boxes.front();
    int64_t changed = 0;
    for (const SDL_Rect& box : u.Boxes) {
        SDL_UnionRect(&all, &box, &all);
        changed += int64_t{box.w} * box.h;
    }
    if (int64_t{all.w} * all.h <= UploadSlack * changed) u.Boxes = {all};
    for (const SDL_Rect& box : u.Boxes) {
        const Uint8* pixels =
            static_cast<const Uint8*>(u.From->pixels) + box.y * u.From->pitch + box.x * PagePixelBytes;
        if (SDL_UpdateTexture(pages_[page].Texture, &box, pixels, u.From->pitch) != 0)
            Log::Error(std::string("render: cannot update an atlas texture: ") + SDL_GetError());
    }
    u.Boxes.clear();
}

void RenderDevice::Upload(SDL_Texture* texture) {
    for (std::size_t page = 0; page < updates_.size(); ++page) {
        if (pages_[page].Texture == texture) Upload(page);
    }
}

int RenderDevice::TextRenders() const { return text_ ? text_->Renders() : 0; }

bool RenderDevice::TextWarming() const { return text_ && text_->Warming(); }

void RenderDevice::BeginFrame(Color clear) {
    stats_ = {};
    clips_.clear();
    FitOutput();
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_Color c = ToSdl(clear);
    // Clearing ignores the viewport: one clear when the screen fills the output, else the bars
    // go black and the screen gets the clear colour (a full-screen pass more).
    bool bars = viewport_.x != 0 || viewport_.y != 0 || viewport_.w != outputW_ || viewport_.h != outputH_;
    SDL_SetRenderDrawColor(renderer_, bars ? 0 : c.r, bars ? 0 : c.g, bars ? 0 : c.b, 255);
    SDL_RenderClear(renderer_);
    if (!bars) return;
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, 255);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_FRect all{0, 0, shape_.Size.x, shape_.Size.y};
    SDL_RenderFillRectF(renderer_, &all);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

void RenderDevice::EndFrame() {
    Flush();
    if (!clips_.empty()) {
        clips_.clear();
        ApplyClip();
    }
    if (!screenshotPath_.empty()) WriteScreenshot();
    SDL_RenderPresent(renderer_);
    lastStats_ = stats_;
    text_->Evict(Seconds() - TextIdleSeconds);
    text_->WarmStep();
}

void RenderDevice::WriteScreenshot() {
    // Reading without a rectangle reads the viewport: the screen, without any bars.
    SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, viewport_.w, viewport_.h, 32, SDL_PIXELFORMAT_ABGR8888);
    screenshotOk_ =
        shot && SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ABGR8888, shot->pixels, shot->pitch) == 0 &&
        IMG_SavePNG(shot, screenshotPath_.c_str()) == 0;
    if (!screenshotOk_ && screenshotFailure_.empty())
        screenshotFailure_ = "cannot write screenshot '" + screenshotPath_ + "': " + SDL_GetError();
    SDL_FreeSurface(shot);
    screenshotPath_.clear();
}

void RenderDevice::Batch(Page* page, const Vec2 (&corners)[4], const SDL_FPoint* uv, Color tint, bool joined) {
    if (ClipEmpty()) return;
    ++stats_.Quads;
    if (software_ && SoftwareCopy(page, corners, uv, tint, joined)) return;
    SDL_Texture* texture = page ? TextureOf(*page) : nullptr;
    if (page && !texture) return;
    if (texture != batchTexture_) Flush();
    batchTexture_ = texture;
    int base = static_cast<int>(vertices_.size());
    SDL_Color colour = ToSdl(tint);
    for (int i = 0; i < 4; ++i) {
        vertices_.push_back({{corners[i].x, shape_.Size.y - corners[i].y}, colour, uv[i]});
    }
    if (!software_) {
        for (int i : {0, 1, 2, 0, 2, 3}) indices_.push_back(base + i);
        return;
    }
    // The software renderer blits two triangles that form an axis-aligned rectangle and
    // mirrors them when the image is quarter-turned; a centre vertex keeps them triangles.
    Vec2 c = (corners[0] + corners[2]) / 2;
    vertices_.push_back({{c.x, shape_.Size.y - c.y}, colour, {(uv[0].x + uv[2].x) / 2, (uv[0].y + uv[2].y) / 2}});
    for (int i : {4, 0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0}) indices_.push_back(base + i);
}

// The software renderer copies rectangles, turned ones included, several times faster than it
// fills textured triangles; turned copies are rounded on their own, so joined quads that are
// turned stay triangles.
bool RenderDevice::SoftwareCopy(Page* page, const Vec2 (&corners)[4], const SDL_FPoint* uv, Color tint,
                                bool joined) {
    bool upright = corners[1].y == corners[0].y && corners[3].x == corners[0].x;
    if (!upright && (joined || !page)) return false;
    CopyTarget target = upright ? UprightTarget(corners) : TurnedTarget(corners);
    if (target.Dst.w <= 0 || target.Dst.h <= 0) return true;
    Flush();
    ++stats_.DrawCalls;
    SDL_Color c = ToSdl(tint);
    if (!page) {
        // SDL's blended fill is generic per pixel; off screen the fill is made here.
        BlitJob fill{.Dst = target_ ? OutputPixels(target.Dst) : SDL_Rect{}, .Tint = c, .Clip = OutputClip()};
        if (capture_) Record({.What = DrawRecord::Kind::Fill, .Dst = target.Dst, .Tint = c, .Blitted = fill});
        if (target_) {
            SDL_RenderFlush(renderer_);
            Fill(fill.Dst, c, fill.Clip, target_);
            return true;
        }
        SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
        SDL_RenderFillRectF(renderer_, &target.Dst);
        return true;
    }
    SDL_Rect src = SourceRect(*page, uv);
    MatchSourceAndTarget(*page, src, target, upright);
    // Off screen the copy is made here, into the target's pixels: SDL's software renderer makes
    // and frees intermediate surfaces for every copy, which costs several times the copy.
    const SDL_Surface* pixels = target_ ? page->Pixels : nullptr;
    BlitJob job;
    if (pixels) {
        job = {pixels,
               src,
               OutputPixels(target.Dst),
               target.Angle,
               (target.Flip & SDL_FLIP_HORIZONTAL) != 0,
               (target.Flip & SDL_FLIP_VERTICAL) != 0,
               c,
               OutputClip()};
    }
    if (capture_) {
        Record({.Texture = TextureOf(*page),
                .Src = src,
                .Dst = target.Dst,
                .Angle = target.Angle,
                .Flip = target.Flip,
                .Tint = c,
                .Blitted = job});
    }
    if (pixels) {
        SDL_RenderFlush(renderer_);
        Blit(job, target_);
        return true;
    }
    SDL_Texture* texture = TextureOf(*page);
    if (!texture) return true;
    Upload(texture);
    SDL_SetTextureColorMod(texture, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(texture, c.a);
    if (target.Angle == 0 && target.Flip == SDL_FLIP_NONE) {
        SDL_RenderCopyF(renderer_, texture, &src, &target.Dst);
    } else {
        SDL_RenderCopyExF(renderer_, texture, &src, &target.Dst, target.Angle, nullptr, target.Flip);
    }
    return true;
}

// Software copies truncate a rectangle's position and size separately, so both are given as
// whole output pixels plus a quarter, which keeps neighbouring rectangles free of cracks.
RenderDevice::CopyTarget RenderDevice::UprightTarget(const Vec2 (&corners)[4]) const {
    float sx = ScaleX(), sy = ScaleY();
    float left = std::round(std::min(corners[0].x, corners[1].x) * sx);
    float right = std::round(std::max(corners[0].x, corners[1].x) * sx);
    float top = std::round((shape_.Size.y - std::max(corners[0].y, corners[3].y)) * sy);
    float bottom = std::round((shape_.Size.y - std::min(corners[0].y, corners[3].y)) * sy);
    if (right <= left || bottom <= top) return {};
    int flip =
        (corners[1].x < corners[0].x ? SDL_FLIP_HORIZONTAL : 0) | (corners[3].y < corners[0].y ? SDL_FLIP_VERTICAL : 0);
    return {{(left + 0.25f) / sx, (top + 0.25f) / sy, (right - left + 0.25f) / sx, (bottom - top + 0.25f) / sy},
            0,
            static_cast<SDL_RendererFlip>(flip)};
}

// The image's up axis gives the turn; a mirrored image is flipped before it is turned.
RenderDevice::CopyTarget RenderDevice::TurnedTarget(const Vec2 (&corners)[4]) const {
    Vec2 ex = corners[1] - corners[0], ey = corners[3] - corners[0];
    Vec2 c = (corners[0] + corners[2]) / 2;
    float w = ex.Length(), h = ey.Length();
    bool mirrored = ex.x * ey.y - ex.y * ey.x < 0;
    return {{c.x - w / 2, shape_.Size.y - c.y - h / 2, w, h},
            90 - std::atan2(ey.y, ey.x) * RadToDeg,
            mirrored ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE};
}

// A copy whose size differs from its source by a pixel or less is made 1:1, which the software
// renderer does without its scaling pass: upright copies, whose edges are shared with their
// neighbours, take a pixel more or less of the image (the atlas padding is there for that);
// turned ones, which stand alone, change size by under a pixel about their centre.
void RenderDevice::MatchSourceAndTarget(const Page& page, SDL_Rect& src, CopyTarget& target, bool upright) const {
    float sx = ScaleX(), sy = ScaleY();
    float w = target.Dst.w * sx, h = target.Dst.h * sy;
    if (std::abs(w - static_cast<float>(src.w)) > 1 || std::abs(h - static_cast<float>(src.h)) > 1) return;
    if (upright) {
        int pw = static_cast<int>(w), ph = static_cast<int>(h);
        if (pw < 1 || ph < 1 || src.x + pw > page.Width || src.y + ph > page.Height) return;
        src.w = pw;
        src.h = ph;
        return;
    }
    SDL_FRect& dst = target.Dst;
    float nw = (static_cast<float>(src.w) + 0.25f) / sx, nh = (static_cast<float>(src.h) + 0.25f) / sy;
    dst = {dst.x + (dst.w - nw) / 2, dst.y + (dst.h - nh) / 2, nw, nh};
}

SDL_Rect RenderDevice::SourceRect(const Page& page, const SDL_FPoint* uv) {
    int tw = page.Width, th = page.Height;
    auto texel = [](float f, int size) { return static_cast<int>(std::lround(f * static_cast<float>(size))); };
    int u0 = texel(std::min(uv[0].x, uv[1].x), tw), u1 = texel(std::max(uv[0].x, uv[1].x), tw);
    int v0 = texel(std::min(uv[0].y, uv[3].y), th), v1 = texel(std::max(uv[0].y, uv[3].y), th);
    return {u0, v0, std::max(u1 - u0, 1), std::max(v1 - v0, 1)};
}

SDL_Rect RenderDevice::OutputPixels(const SDL_FRect& d) const {
    float sx = ScaleX(), sy = ScaleY();
    return {viewport_.x + static_cast<int>(d.x * sx), viewport_.y + static_cast<int>(d.y * sy),
            static_cast<int>(d.w * sx), static_cast<int>(d.h * sy)};
}

// The clip as the software renderer applies it: logical units scaled, inside the viewport.
SDL_Rect RenderDevice::OutputClip() const {
    if (clips_.empty()) return Viewport();
    SDL_Rect logical;
    SDL_RenderGetClipRect(renderer_, &logical);
    float sx = ScaleX(), sy = ScaleY();
    SDL_Rect clip{viewport_.x + static_cast<int>(logical.x * sx), viewport_.y + static_cast<int>(logical.y * sy),
                  static_cast<int>(std::ceil(logical.w * sx)), static_cast<int>(std::ceil(logical.h * sy))};
    SDL_Rect viewport = Viewport();
    SDL_IntersectRect(&clip, &viewport, &clip);
    return clip;
}

void RenderDevice::Record(DrawRecord record) { capture_->push_back(std::move(record)); }

void RenderDevice::Flush() {
    if (vertices_.empty()) return;
    if (capture_) {
        Record({.What = DrawRecord::Kind::Geometry, .Texture = batchTexture_, .Vertices = vertices_, .Indices = indices_});
    }
    Upload(batchTexture_);
    SDL_RenderGeometry(renderer_, batchTexture_, vertices_.data(), static_cast<int>(vertices_.size()), indices_.data(),
                       static_cast<int>(indices_.size()));
    ++stats_.DrawCalls;
    vertices_.clear();
    indices_.clear();
}

void RenderDevice::DrawQuad(const Sprite& sprite, const Vec2 (&corners)[4], ImageArea area, Color tint, bool joined) {
    if (filler_) filler_->Fill(sprite);
    if (sprite.Page < 0 || sprite.Page >= static_cast<int>(pages_.size())) return;
    Page& page = pages_[static_cast<std::size_t>(sprite.Page)];
    auto u = [&](float f) {
        return (static_cast<float>(sprite.X) + f * static_cast<float>(sprite.W)) / static_cast<float>(page.Width);
    };
    auto v = [&](float f) {
        return (static_cast<float>(sprite.Y) + (1 - f) * static_cast<float>(sprite.H)) /
               static_cast<float>(page.Height);
    };
    SDL_FPoint uv[4] = {
        {u(area.X0), v(area.Y0)}, {u(area.X1), v(area.Y0)}, {u(area.X1), v(area.Y1)}, {u(area.X0), v(area.Y1)}};
    Batch(&page, corners, uv, tint, joined);
}

void RenderDevice::DrawSprite(const Sprite& sprite, Vec2 center, Vec2 size, float rotationDegrees, Color tint) {
    Vec2 hx = Rotate({size.x / 2, 0}, rotationDegrees);
    Vec2 hy = Rotate({0, size.y / 2}, rotationDegrees);
    Vec2 corners[4] = {center - hx - hy, center + hx - hy, center + hx + hy, center - hx + hy};
    DrawQuad(sprite, corners, {}, tint);
}

void RenderDevice::DrawSliced(const Sprite& sprite, Rect rect, Color tint) {
    if (filler_) filler_->Fill(sprite);  // its size is the rasterised image's
    if (sprite.W <= 0 || sprite.H <= 0) return;
    float w = static_cast<float>(sprite.W), h = static_cast<float>(sprite.H);
    float left = sprite.Border[0], top = sprite.Border[1], right = sprite.Border[2], bottom = sprite.Border[3];
    // Borders keep the sprite's own scale, shrunk together when the rect is too small for them.
    float ux = sprite.Size.x / w, uy = sprite.Size.y / h;
    float kx = std::min(1.0f, rect.w / std::max((left + right) * ux, 1e-6f));
    float ky = std::min(1.0f, rect.h / std::max((top + bottom) * uy, 1e-6f));
    float xs[4] = {rect.x, rect.x + left * ux * kx, rect.x + rect.w - right * ux * kx, rect.x + rect.w};
    float ys[4] = {rect.y, rect.y + bottom * uy * ky, rect.y + rect.h - top * uy * ky, rect.y + rect.h};
    float fx[4] = {0, left / w, 1 - right / w, 1};
    float fy[4] = {0, bottom / h, 1 - top / h, 1};
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;
            Vec2 corners[4] = {{xs[i], ys[j]}, {xs[i + 1], ys[j]}, {xs[i + 1], ys[j + 1]}, {xs[i], ys[j + 1]}};
            DrawQuad(sprite, corners, {fx[i], fy[j], fx[i + 1], fy[j + 1]}, tint, true);
        }
    }
}

void RenderDevice::PrepareText(const std::vector<TextRun>& runs, const TextStyle& style) {
    text_->Prepare(runs, style, scale_);
}

void RenderDevice::DrawText(uint64_t cacheKey, const std::vector<TextRun>& runs, Rect rect, const TextStyle& style,
                            Color colour) {
    if (ClipEmpty()) return;
    const TextCache::Block& block = text_->Get(cacheKey, runs, rect.w, style, scale_, Seconds());
    if (!block.Texture) return;
    Flush();
    float w = static_cast<float>(block.W) / scale_, h = static_cast<float>(block.H) / scale_;
    float x = style.Align == TextAlign::Left     ? rect.x
              : style.Align == TextAlign::Center ? rect.x + (rect.w - w) / 2
                                                 : rect.x + rect.w - w;
    float top = style.VAlign == TextVAlign::Top      ? rect.y + rect.h
                : style.VAlign == TextVAlign::Middle ? rect.y + (rect.h + h) / 2
                                                     : rect.y + h;
    // Whole output pixels keep the glyphs as sharp as they were rasterised.
    auto snap = [this](float v) { return std::round(v * scale_) / scale_; };
    SDL_FRect dst{snap(x), snap(shape_.Size.y - top), w, h};
    SDL_Color c = ToSdl(colour);
    ++stats_.DrawCalls;
    BlitJob job;
    if (target_ && block.Pixels) {
        SDL_Rect at = OutputPixels(dst);
        job = {block.Pixels, {0, 0, block.W, block.H}, {at.x, at.y, block.W, block.H}, 0, false, false, c,
               OutputClip()};
    }
    if (capture_)
        Record({.Texture = block.Texture, .Src = {0, 0, block.W, block.H}, .Dst = dst, .Tint = c, .Blitted = job});
    if (job.Image) {
        // As with sprites: SDL's software copy makes and frees a surface for every copy.
        SDL_RenderFlush(renderer_);
        Blit(job, target_);
        return;
    }
    SDL_SetTextureColorMod(block.Texture, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(block.Texture, c.a);
    SDL_RenderCopyF(renderer_, block.Texture, nullptr, &dst);
}

void RenderDevice::DrawRect(Rect rect, Color colour) {
    Vec2 corners[4] = {
        {rect.x, rect.y}, {rect.x + rect.w, rect.y}, {rect.x + rect.w, rect.y + rect.h}, {rect.x, rect.y + rect.h}};
    SDL_FPoint uv[4] = {};
    Batch(nullptr, corners, uv, colour, false);
}

void RenderDevice::PushClip(Rect rect) {
    Flush();
    clips_.push_back(clips_.empty() ? rect : clips_.back().Intersect(rect));
    ApplyClip();
}

void RenderDevice::PopClip() {
    Flush();
    if (!clips_.empty()) clips_.pop_back();
    ApplyClip();
}

bool RenderDevice::ClipEmpty() const { return !clips_.empty() && (clips_.back().w <= 0 || clips_.back().h <= 0); }

void RenderDevice::ApplyClip() {
    if (clips_.empty()) {
        SDL_RenderSetClipRect(renderer_, nullptr);
    } else {
        const Rect& r = clips_.back();
        int x0 = static_cast<int>(std::lround(r.x)), x1 = static_cast<int>(std::lround(r.x + r.w));
        int y0 = static_cast<int>(std::lround(shape_.Size.y - r.y - r.h)),
            y1 = static_cast<int>(std::lround(shape_.Size.y - r.y));
        SDL_Rect clip{x0, y0, std::max(x1 - x0, 1), std::max(y1 - y0, 1)};
        SDL_RenderSetClipRect(renderer_, &clip);
    }
    if (capture_) Record({.What = DrawRecord::Kind::Clip, .Blitted = {.Clip = OutputClip()}});
}

}  // namespace hd
