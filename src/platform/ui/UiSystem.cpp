// Press routing and drawing over the flattened widget trees of the live canvases.
#include "platform/ui/UiSystem.h"

#include <algorithm>

#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Control.h"
#include "platform/ui/DragScroll.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/WidgetTree.h"

namespace hd {
namespace {

// The enabled control on the object or its nearest ancestor that has one.
Component* NearestControl(const SceneObject& object) {
    // The search starts at the object itself. A disabled control is passed over and the walk goes
    // on upwards, but a control that is merely not interactable ends it, so that it can swallow
    // the press.
    for (const SceneObject* o = &object; o; o = o->Parent()) {
        for (const auto& c : o->Components()) {
            if (c->Enabled() && dynamic_cast<Control*>(c.get())) return c.get();
        }
    }
    return nullptr;
}

// The enabled, interactable DragScroll on the object or an ancestor.
DragScroll* EnclosingScroller(const SceneObject& object) {
    // Unlike in NearestControl, a scroller that is not interactable is passed over, so an outer
    // one can still be found.
    for (const SceneObject* o = &object; o; o = o->Parent()) {
        DragScroll* scroller = o->Get<DragScroll>();
        if (scroller && scroller->Enabled() && scroller->Interactable) return scroller;
    }
    return nullptr;
}

// The control a press at this point belongs to, interactable or not; null when nothing is hit or
// no control lies above the hit.
Component* ControlAt(Vec2 screen) {
    SceneObject* hit = UiSystem::HitTest(screen);
    return hit ? NearestControl(*hit) : nullptr;
}

// Looks at the object's whole rectangle and knows nothing of masks; HitTest checks the visible
// area first. One enabled graphic with RaycastTarget is enough.
bool TakesPressAt(const SceneObject& object, Vec2 screen) {
    const RectTransform* rect = object.Get<RectTransform>();
    if (!rect || !rect->WorldRect().Contains(screen)) return false;
    bool target = false;
    ForEachEnabled<Graphic>(object, [&](const Graphic& g) { target = target || g.RaycastTarget; });
    return target;
}

void PaintGraphics(Painter& painter, const SceneObject& object) {
    const RectTransform* rect = object.Get<RectTransform>();
    if (!rect) return;
    Rect area = rect->WorldRect();
    ForEachEnabled<Graphic>(object, [&](const Graphic& g) { g.Paint(painter, area); });
}

// Every label under the object, shown or not: the labels of panels not shown yet (the death
// screen's) are prepared when their canvas joins, so that showing them costs no frame a hitch.
void PrepareTexts(Painter& painter, const SceneObject& object) {
    for (const auto& c : object.Components()) {
        if (const auto* text = dynamic_cast<const Text*>(c.get())) painter.PrepareText(text->Runs(), text->Style);
    }
    for (const Transform* child : object.Trans().Children()) PrepareTexts(painter, child->Object());
}

// Clip steps are passed over, since only a Widget step's Area is the visible part. The result
// points into `steps`, which must outlive it.
const WidgetStep* FindWidget(const std::vector<WidgetStep>& steps, const SceneObject& object) {
    auto it = std::find_if(steps.begin(), steps.end(), [&](const WidgetStep& s) {
        return s.What == WidgetStep::Kind::Widget && s.Object == &object;
    });
    return it == steps.end() ? nullptr : &*it;
}

}  // namespace

void UiSystem::RouteInput() {
    // The window may have changed shape since the last frame: presses land on the new layout.
    Canvas::FitAll();
    const Input& input = Input::Current();
    // Ups first: a finger may lift and land again within one frame.
    for (const TouchEdge& up : input.Ups()) Lift(up);
    for (const TouchEdge& down : input.Downs()) Land(down);
    // Last, so that a finger that landed in this frame already has its press recorded.
    Drag(input.RawTouches());
}

// Copies the press out before erasing it; on false, `press` is left untouched.
bool UiSystem::Take(int finger, Press& press) {
    auto it = std::find_if(presses_.begin(), presses_.end(), [&](const Press& p) { return p.Finger == finger; });
    if (it == presses_.end()) return false;
    press = *it;
    presses_.erase(it);
    return true;
}

void UiSystem::Land(const TouchEdge& down) {
    Press previous;
    // A press still recorded under this finger never saw its up, so it ends without a click before
    // a new one begins.
    if (Take(down.FingerId, previous) && previous.Control) {
        dynamic_cast<Control*>(previous.Control.Get())->PressEnded(false);
    }
    SceneObject* hit = HitTest(down.Position);
    Component* component = hit ? NearestControl(*hit) : nullptr;
    if (!component) return;
    DragScroll* scroller = EnclosingScroller(*hit);
    auto* control = dynamic_cast<Control*>(component);
    // A control that takes no press still lets the finger scroll the list it lies in.
    if (!control->Interactable) {
        // With no list around it the press is swallowed: nothing is recorded, so Lift and Drag
        // find nothing for this finger.
        if (!scroller) return;
        component = scroller;
        control = scroller;
    }
    // Left empty when the scroller itself is pressed; otherwise Drag would end and restart the
    // same control at the threshold.
    Ref<Component> list = scroller && scroller != component ? Ref<Component>(scroller) : Ref<Component>();
    presses_.push_back({down.FingerId, Ref<Component>(component), down.Position, list});
    control->PressBegan(down.Position);
}

// The press leaves the list before PressEnded runs, and a control that has gone in the meantime
// gets no call.
void UiSystem::Lift(const TouchEdge& up) {
    Press press;
    if (!Take(up.FingerId, press)) return;
    Component* component = press.Control.Get();
    if (!component) return;
    auto* control = dynamic_cast<Control*>(component);
    // Both conditions are read at the lift: a control disabled during the press does not click,
    // while a finger that slid off and came back does. Comparing controls rather than hit objects
    // lets a press begin on one child of a button and end on another.
    bool click = control->Interactable && ControlAt(up.Position) == component;
    control->PressEnded(click);
}

void UiSystem::Drag(const std::vector<Touch>& touches) {
    // Handlers run inside this loop, so they must not add or remove presses.
    for (Press& press : presses_) {
        auto touch =
            std::find_if(touches.begin(), touches.end(), [&](const Touch& t) { return t.FingerId == press.Finger; });
        if (touch == touches.end()) continue;
        Component* scroller = press.Scroller.Get();
        // Measured in a straight line from where the finger landed, not along its path.
        if (scroller && (touch->Position - press.Start).Length() > DragScroll::DragThreshold) {
            // A scroll, not a press of the item under the finger.
            if (Component* item = press.Control.Get()) dynamic_cast<Control*>(item)->PressEnded(false);
            // The list becomes the pressed control and Scroller is emptied, so the handover
            // happens once and the later lift cannot click the item.
            press.Control = press.Scroller;
            press.Scroller = {};
            // Begins at the landing point, so the travel up to the threshold is not lost: landing
            // at y 500 and now at 460, the list gets 500 here and 460 below.
            dynamic_cast<Control*>(scroller)->PressBegan(press.Start);
        }
        // Read again, because the handover above may have changed the control.
        Component* component = press.Control.Get();
        if (component) dynamic_cast<Control*>(component)->PressMoved(touch->Position);
    }
}

void UiSystem::Paint(Painter& painter) {
    Canvas::FitAll();
    for (const Canvas* canvas : Canvas::TakeJoined()) PrepareTexts(painter, canvas->Object());
    std::vector<WidgetStep> steps = WalkWidgets();
    // A pass of its own, so that every button's look is settled before the first graphic is
    // painted.
    for (const WidgetStep& s : steps) {
        if (s.What == WidgetStep::Kind::Widget)
            ForEachEnabled<Button>(*s.Object, [](const Button& b) { b.ApplyLook(); });
    }
    for (const WidgetStep& s : steps) {
        switch (s.What) {
            case WidgetStep::Kind::Widget:
                PaintGraphics(painter, *s.Object);
                break;
            case WidgetStep::Kind::ClipBegin:
                painter.PushClip(s.Area);
                break;
            case WidgetStep::Kind::ClipEnd:
                painter.PopClip();
                break;
        }
    }
}

// False also over a disabled item in a working list, although Land would let that press scroll.
bool UiSystem::InteractableControlAt(Vec2 screen) {
    auto* control = dynamic_cast<Control*>(ControlAt(screen));
    return control && control->Interactable;
}

SceneObject* UiSystem::HitTest(Vec2 screen) {
    std::vector<WidgetStep> steps = WalkWidgets();
    // The steps are in drawing order, so going backwards meets the topmost widget first.
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        // Area is what the screen and masks leave visible; a point in a clipped part falls through
        // to the widgets beneath.
        if (it->What == WidgetStep::Kind::Widget && it->Area.Contains(screen) && TakesPressAt(*it->Object, screen)) {
            return it->Object;
        }
    }
    return nullptr;
}

bool UiSystem::IsPressable(const SceneObject& object, std::string* why) {
    auto fail = [why](std::string reason) {
        if (why) *why = std::move(reason);
        return false;
    };
    if (object.Destroying()) return fail("being destroyed");
    if (!object.ActiveInHierarchy()) return fail("not active in hierarchy");
    const RectTransform* rect = object.Get<RectTransform>();
    if (!rect) return fail("has no RectTransform");
    Component* control = NearestControl(object);
    if (control && !dynamic_cast<Control*>(control)->Interactable) return fail("not interactable");
    std::vector<WidgetStep> steps = WalkWidgets();
    const WidgetStep* step = FindWidget(steps, object);
    if (!step) return fail("not on an active canvas");
    // Only the centre is tested: a widget covered at its edges still passes.
    Vec2 centre = rect->WorldRect().Center();
    if (!step->Area.Contains(centre)) return fail("centre is clipped or off screen");
    SceneObject* hit = HitTest(centre);
    if (!hit) return fail("nothing takes presses at its centre");
    // With a control the press must land on that control; without, on the object or inside it.
    bool reaches =
        control ? NearestControl(*hit) == control : hit == &object || object.Trans().IsAncestorOf(hit->Trans());
    if (!reaches) return fail("covered by " + hit->Path());
    // Emptied on success, so a reused string does not keep an earlier reason.
    if (why) why->clear();
    return true;
}

}  // namespace hd
