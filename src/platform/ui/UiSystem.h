// Routes presses to widgets and draws every canvas; joins the frame as a FrameSystem.
#pragma once

#include <string>
#include <vector>

#include "platform/input/Input.h"
#include "platform/render/Painter.h"
#include "platform/scene/Ref.h"
#include "platform/scene/World.h"

namespace hd {

class UiSystem : public FrameSystem {
public:
    // A finger going down presses the control (Button, Toggle, Scrollbar) nearest above the
    // topmost widget under it; a control that is not interactable swallows the press. Lifting
    // the finger over the same control, still interactable, clicks it. Inside a DragScroll, a
    // finger that travels further than its threshold ends that press unclicked and scrolls.
    void RouteInput() override;

    // Every canvas by ascending SortOrder, each in hierarchy order, masks as clips.
    static void Paint(Painter& painter);

    // The object of the topmost raycast-target graphic at a screen point, or null.
    static SceneObject* HitTest(Vec2 screen);
    // Whether a finger going down here presses an interactable control.
    static bool InteractableControlAt(Vec2 screen);
    // Whether a press at the object's centre would reach it; `why` (optional) gets the reason when not.
    static bool IsPressable(const SceneObject& object, std::string* why = nullptr);

private:
    struct Press {
        int Finger = 0;
        Ref<Component> Control;
        Vec2 Start;
        // The list the press lies in, which takes it over once the finger has travelled.
        Ref<Component> Scroller;
    };
    void Land(const TouchEdge& down);
    void Lift(const TouchEdge& up);
    void Drag(const std::vector<Touch>& touches);
    // Forgets the finger's press; false when it had none.
    bool Take(int finger, Press& press);

    std::vector<Press> presses_;
};

}  // namespace hd
