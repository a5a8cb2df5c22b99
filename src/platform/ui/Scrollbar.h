// A horizontal bar whose handle a player drags (or taps the track to jump); value 0..1.
#pragma once

#include <functional>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/ui/Control.h"
#include "platform/ui/RectTransform.h"

namespace hd {

// The handle is laid out by the bar: it takes HandleSize of its parent's width (the track;
// usually the bar itself) and the full height, placed by the value.
class Scrollbar : public ComponentBase<Scrollbar>, public Control {
public:
    Ref<RectTransform> Handle;
    float HandleSize = 0.2f;  // share of the track; read whenever the handle is laid out

    std::vector<std::function<void(float)>> OnValueChanged;
    void AddListener(std::function<void(float)> listener) { OnValueChanged.push_back(std::move(listener)); }

    float Value() const { return value_; }
    // Clamped to 0..1; fires no listener: only a player's drag does.
    void SetValue(float value);
    // As a player's drag does: clamped, and the listeners run when the value changes.
    void MoveByPlayer(float value);

    void Created() override { LayOutHandle(); }

private:
    void PressBegan(Vec2 at) override;
    void PressMoved(Vec2 at) override;
    void PressEnded(bool) override {}

    float HandleShare() const;
    Rect TrackRect() const;
    float ValueAtHandleCentre(float x) const;
    void DragTo(Vec2 at);
    void LayOutHandle() const;

    float value_ = 0;
    float grab_ = 0;  // finger x minus handle centre x when the drag began
};

}  // namespace hd
