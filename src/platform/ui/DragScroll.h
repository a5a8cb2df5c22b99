// Lets a finger dragged across a clipped list scroll it, as lists on a phone do: a press that
// starts anywhere on the list and travels further than DragThreshold stops being a press of the
// control under the finger and moves the list's scrollbar instead.
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/ui/Control.h"
#include "platform/ui/Scrollbar.h"

namespace hd {

class DragScroll : public ComponentBase<DragScroll>, public Control {
public:
    // Screen units a finger may wander and still press what it landed on.
    static constexpr float DragThreshold = 20;

    // The scrollbar whose value places the list; the drag moves it as a player's drag of its handle does.
    Ref<Scrollbar> Target;
    // Screen units the content moves over the scrollbar's whole range (value 0 to 1).
    float Travel = 1;

private:
    void PressBegan(Vec2 at) override;
    void PressMoved(Vec2 at) override;
    void PressEnded(bool) override {}

    float startX_ = 0;
    float startValue_ = 0;
};

}  // namespace hd
