// Canvases register themselves so that drawing and hit tests need not scan the scene.
#include "platform/ui/Canvas.h"

#include <algorithm>
#include <utility>

#include "platform/render/ScreenShape.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/RectTransform.h"

namespace hd {
namespace {
// `joined` holds the canvases that TakeJoined has not handed out yet; `live` holds them until they
// detach.
std::vector<Canvas*> live, joined;

struct Anchored {
    RectTransform* Rect;
    Vec2 Position;
};

// Descends through objects that have no RectTransform too, so widgets below a plain grouping
// object are also collected.
void CollectAnchored(const SceneObject& object, std::vector<Anchored>& out) {
    for (const Transform* child : object.Trans().Children()) {
        SceneObject& o = child->Object();
        if (RectTransform* rect = o.Get<RectTransform>()) out.push_back({rect, rect->AnchoredPosition()});
        CollectAnchored(o, out);
    }
}

void Cover(RectTransform& rect, Vec2 screen) {
    rect.SizeDelta = screen;
    rect.Trans().SetLocalPosition({});
}

}  // namespace

void Canvas::Attached() {
    RectTransform* rect = Object().Get<RectTransform>();
    if (!rect) rect = &Object().Add<RectTransform>();
    // Equal anchors take no share of a parent's size, so the canvas size is exactly the SizeDelta
    // that Cover sets.
    rect->AnchorMin = rect->AnchorMax = rect->Pivot = {0, 0};
    Cover(*rect, ScreenShape::Current().Size);
    live.push_back(this);
    joined.push_back(this);
}

void Canvas::Detached() {
    std::erase(live, this);
    // Without this, TakeJoined could return a canvas that has already been detached.
    std::erase(joined, this);
}

void Canvas::Fit() {
    RectTransform* rect = Object().Get<RectTransform>();
    Vec2 screen = ScreenShape::Current().Size;
    // SizeDelta was copied from the same source, so exact comparison works and an unchanged screen
    // costs no tree walk.
    if (!rect || (rect->SizeDelta.x == screen.x && rect->SizeDelta.y == screen.y)) return;
    // Anchored positions depend only on the sizes above, so they are all read before any changes.
    std::vector<Anchored> widgets;
    CollectAnchored(Object(), widgets);
    Cover(*rect, screen);
    // A widget anchored to the right edge at -100 has local x 1820 on a 1920 wide canvas; at 2520
    // this moves it to 2420.
    for (const Anchored& w : widgets) w.Rect->SetAnchoredPosition(w.Position);
}

void Canvas::FitAll() {
    for (Canvas* c : live) c->Fit();
}

const std::vector<Canvas*>& Canvas::Live() { return live; }

std::vector<Canvas*> Canvas::TakeJoined() { return std::exchange(joined, {}); }

}  // namespace hd
