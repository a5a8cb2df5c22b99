// The markers are placed on a track, the screen's edge drawn in by the inset and lowered under the
// top bar; where a control lies on it, a marker takes the nearest clear point of the track.
#include "pickups/CoinMarkers.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "pickups/Coin.h"
#include "platform/render/Camera.h"
#include "platform/render/ScreenShape.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "run/PlayerMovementNew.h"

namespace hd {
namespace {

// Each frame the coins just outside the view are gathered in world units, sorted nearest first and
// given markers from the front of the list. Spot() casts a line from the character to the track,
// and ClearSpot() moves the point off any control. Show() then places, turns and fades the marker,
// and HideFrom() switches off those left over. The track and the kept-out rectangles are worked
// out once per frame, before the first marker is placed.
bool Shown(const Ref<RectTransform>& rect) {
    return rect && rect->Object().ActiveInHierarchy();
}

// Points on the border count as outside; otherwise the exits found by EdgeExits() would be
// rejected by the very rectangle they leave.
bool StrictlyInside(const Rect& r, Vec2 p) {
    return p.x > r.x && p.x < r.x + r.w && p.y > r.y && p.y < r.y + r.h;
}

Rect Grown(const Rect& r, float by) {
    return {r.x - by, r.y - by, r.w + 2 * by, r.h + 2 * by};
}

// Where an edge of the track enters and leaves a kept-out rectangle: the first clear points beside it.
void EdgeExits(Vec2 from, Vec2 to, const Rect& k, std::vector<Vec2>& exits) {
    // Exact comparison works because both corners of a horizontal edge get their y from the same
    // expression.
    if (from.y == to.y) {
        if (from.y <= k.y || from.y >= k.y + k.h) return;
        // The overlap is clamped to the edge. For an edge from 60 to 740 and a rectangle from 600
        // to 800, a is 600 and b is 740; ClearSpot() later drops 740, which is still inside.
        // Without an overlap a exceeds b.
        float a = std::max(std::min(from.x, to.x), k.x), b = std::min(std::max(from.x, to.x), k.x + k.w);
        if (a <= b) exits.insert(exits.end(), {{a, from.y}, {b, from.y}});
    } else {
        if (from.x <= k.x || from.x >= k.x + k.w) return;
        float a = std::max(std::min(from.y, to.y), k.y), b = std::min(std::max(from.y, to.y), k.y + k.h);
        if (a <= b) exits.insert(exits.end(), {{from.x, a}, {from.x, b}});
    }
}

}  // namespace

float CoinMarkers::Beyond(Rect view, Vec2 p) {
    // At most one of the two differences per axis is positive. For a view from (0, 0) to (10, 5),
    // the point (13, 9) gives 3 and 4, so 5.
    float dx = std::max({view.x - p.x, 0.0f, p.x - (view.x + view.w)});
    float dy = std::max({view.y - p.y, 0.0f, p.y - (view.y + view.h)});
    return std::hypot(dx, dy);
}

bool CoinMarkers::ClearSpot(Rect track, const std::vector<Rect>& keepOut, Vec2& p) {
    auto kept = [&](Vec2 q) {
        return std::any_of(keepOut.begin(), keepOut.end(), [q](const Rect& k) { return StrictlyInside(k, q); });
    };
    if (!kept(p)) return true;
    const Vec2 corners[4] = {{track.x, track.y},
                             {track.x + track.w, track.y},
                             {track.x + track.w, track.y + track.h},
                             {track.x, track.y + track.h}};
    std::vector<Vec2> exits;
    for (const Rect& k : keepOut) {
        for (int i = 0; i < 4; ++i) EdgeExits(corners[i], corners[(i + 1) % 4], k, exits);
    }
    // An exit from one rectangle may lie inside a neighbouring one.
    std::erase_if(exits, kept);
    if (exits.empty()) return false;
    // Nearness is measured straight across, not along the edge, so the marker may move to another
    // side.
    p = *std::min_element(exits.begin(), exits.end(),
                          [p](Vec2 a, Vec2 b) { return (a - p).Length() < (b - p).Length(); });
    return true;
}

void CoinMarkers::FrameUpdate() {
    const Camera* camera = Camera::Main();
    // Hiding all markers here keeps old ones from lingering when the run stops. The empty test
    // also protects HalfSize(), which reads the first marker.
    if (!Run || !camera || !Run->Running() || Markers.empty()) return HideFrom(0);
    Rect view = camera->WorldView();
    std::vector<Marked> marked;
    for (const Coin* coin : Coin::Live()) {
        // A coin marked for destruction can still be in the live list.
        if (coin->Object().Destroying() || !coin->OwnTrans) continue;
        float beyond = Beyond(view, coin->OwnTrans->Position().XY());
        if (beyond > 0 && beyond <= Reach) marked.push_back({coin, beyond});
    }
    std::sort(marked.begin(), marked.end(), [](const Marked& a, const Marked& b) { return a.Beyond < b.Beyond; });
    Rect track = Track();
    std::vector<Rect> keepOut = KeepOut();
    // A coin whose marker would sit on a nearer coin's is left to that one, which points its way.
    std::vector<Vec2> placed;
    // Markers are indexed by the number placed, not by i, so a skipped coin leaves its marker to
    // the next one.
    for (std::size_t i = 0; i < marked.size() && placed.size() < Markers.size(); ++i) {
        std::optional<Vec2> at = Spot(marked[i], track, keepOut);
        if (!at ||
            std::any_of(placed.begin(), placed.end(), [&](Vec2 p) { return (p - *at).Length() < 2 * HalfSize(); }))
            continue;
        Show(Markers[placed.size()], marked[i], *at);
        placed.push_back(*at);
    }
    HideFrom(placed.size());
}

void CoinMarkers::HideFrom(std::size_t first) {
    for (std::size_t i = first; i < Markers.size(); ++i) {
        if (Markers[i].Object) Markers[i].Object->SetActive(false);
    }
}

std::optional<Vec2> CoinMarkers::Spot(const Marked& coin, Rect track, const std::vector<Rect>& keepOut) const {
    // FrameUpdate() has already checked the camera and Run.
    const Camera& camera = *Camera::Main();
    Vec2 from = camera.WorldToScreen(Run->VarTransform->Position());
    Vec2 d = camera.WorldToScreen(coin.What->OwnTrans->Position()) - from;
    // Out along the line to the coin, as far as the track's edge.
    float tx = d.x > 0 ? (track.x + track.w - from.x) / d.x : d.x < 0 ? (track.x - from.x) / d.x : INFINITY;
    // The smaller factor is the side met first. From (400, 300) with d (680, 120) and a track
    // reaching (740, 540), tx is 0.5 and ty is 2, so the marker lands at (740, 360). INFINITY
    // rules out an axis along which the line does not move.
    float ty = d.y > 0 ? (track.y + track.h - from.y) / d.y : d.y < 0 ? (track.y - from.y) / d.y : INFINITY;
    Vec2 at = from + d * std::min(tx, ty);
    if (!ClearSpot(track, keepOut, at)) return std::nullopt;
    return at;
}

void CoinMarkers::Show(Marker& marker, const Marked& coin, Vec2 at) {
    if (!marker.Object) return;
    marker.Object->SetActive(true);
    marker.Object->Get<RectTransform>()->SetAnchoredPosition(at);
    // With a reach of 4, a coin 0.25 beyond the view gives 0.25, one at 2 gives 1 and one at 3.5
    // gives 0.5.
    float alpha = std::clamp(std::min(coin.Beyond, Reach - coin.Beyond) / FadeUnits, 0.0f, 1.0f);
    if (Image* badge = marker.Badge.Get()) {
        // Measured from the marker's final place, so the tip still points at the coin after
        // ClearSpot() has moved it.
        Vec2 towards = Camera::Main()->WorldToScreen(coin.What->OwnTrans->Position()) - at;
        badge->Rotation = std::atan2(towards.y, towards.x) * RadToDeg;
        badge->Colour.a = alpha;
    }
    if (Image* look = marker.Look.Get()) {
        if (coin.What->OwnSprite) look->Sprite = coin.What->OwnSprite->Sprite;
        look->Colour.a = alpha;
    }
}

// The first marker's size stands for all of them, so they should be equally large. Markers must
// not be empty.
float CoinMarkers::HalfSize() const {
    const RectTransform* rect = Markers.front().Object ? Markers.front().Object->Get<RectTransform>() : nullptr;
    return rect ? std::max(rect->SizeDelta.x, rect->SizeDelta.y) / 2 : 0;
}

Rect CoinMarkers::Track() const {
    Vec2 screen = ScreenShape::Current().Size;
    float top = screen.y - EdgeInset;
    for (const Ref<RectTransform>& widget : TopBar) {
        // The rectangle's y is its lower edge. On a screen 600 high, a widget starting at 520 with
        // a half size of 20 lowers the top from 540 to 488.
        if (Shown(widget)) top = std::min(top, widget->WorldRect().y - HalfSize() - ClearGap);
    }
    return {EdgeInset, EdgeInset, screen.x - 2 * EdgeInset, top - EdgeInset};
}

std::vector<Rect> CoinMarkers::KeepOut() const {
    std::vector<Rect> keepOut;
    for (const Ref<RectTransform>& control : Controls) {
        // Growing the control by the marker's half size lets the marker be tested as a single
        // point, its centre. Hidden controls leave their stretch of the edge free.
        if (Shown(control)) keepOut.push_back(Grown(control->WorldRect(), HalfSize() + ClearGap));
    }
    return keepOut;
}

}  // namespace hd
