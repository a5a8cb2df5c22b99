// Dragging keeps the spot of the handle that was grabbed under the finger; a press on the
// track first centres the handle on the finger. A bar may be taller than its track, for a thumb:
// a press above or below the handle grabs it as a press on it does.
#include "platform/ui/Scrollbar.h"

#include <algorithm>

#include "platform/scene/SceneObject.h"

namespace hd {

// Turns a finger's horizontal position into a value from 0 to 1 and anchors the handle to match. A
// press stores the finger's offset from the handle's centre, and each drag subtracts it before the
// position is mapped, so PressBegan has to run before PressMoved. Both end in MoveByPlayer, which
// stores the value through SetValue and tells the listeners only when the clamped result differs.
void Scrollbar::SetValue(float value) {
    value_ = std::clamp(value, 0.0f, 1.0f);
    LayOutHandle();
}

Rect Scrollbar::TrackRect() const {
    RectTransform* handle = Handle.Get();
    SceneObject* parent = handle ? handle->Object().Parent() : nullptr;
    RectTransform* track = parent ? parent->Get<RectTransform>() : nullptr;
    if (!track) track = Object().Get<RectTransform>();
    return track ? track->WorldRect() : Rect{};
}

float Scrollbar::HandleShare() const { return std::clamp(HandleSize, 0.0f, 1.0f); }

float Scrollbar::ValueAtHandleCentre(float x) const {
    Rect track = TrackRect();
    float handleWidth = track.w * HandleShare();
    float travel = track.w - handleWidth;
    if (travel <= 0) return value_;
    // With a track at x 100, 200 wide, and a share of 0.2, the handle is 40 wide and travels 160,
    // so a centre at 200 gives (200 - 100 - 20) / 160 = 0.5.
    return std::clamp((x - track.x - handleWidth / 2) / travel, 0.0f, 1.0f);
}

void Scrollbar::LayOutHandle() const {
    RectTransform* handle = Handle.Get();
    if (!handle) return;
    float size = HandleShare();
    // The start runs from 0 to 1 - size, so the handle never leaves the track: value 0.5 with size
    // 0.2 spans 0.4 to 0.6.
    float start = value_ * (1 - size);
    handle->AnchorMin = {start, 0};
    handle->AnchorMax = {start + size, 1};
    handle->SizeDelta = {0, 0};
    handle->SetAnchoredPosition({0, 0});
}

void Scrollbar::PressBegan(Vec2 at) {
    RectTransform* handle = Handle.Get();
    Rect handleRect = handle ? handle->WorldRect() : Rect{};
    bool onHandle = handle && at.x >= handleRect.x && at.x <= handleRect.x + handleRect.w;
    grab_ = onHandle ? at.x - handleRect.Center().x : 0;
    DragTo(at);
}

void Scrollbar::PressMoved(Vec2 at) { DragTo(at); }

void Scrollbar::DragTo(Vec2 at) {
    if (Interactable) MoveByPlayer(ValueAtHandleCentre(at.x - grab_));
}

void Scrollbar::MoveByPlayer(float value) {
    float before = value_;
    SetValue(value);
    if (value_ == before) return;
    // Iterates over a copy, because a listener that adds another would invalidate the loop over
    // the member.
    auto listeners = OnValueChanged;
    for (auto& listener : listeners) listener(value_);
}

}  // namespace hd
