// One walk feeds both drawing and hit tests, so what is pressed is exactly what is seen on top.
#include "platform/ui/WidgetTree.h"

#include <algorithm>

#include "platform/render/ScreenShape.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectMask.h"

namespace hd {
namespace {

// Flattens the live canvases into one list of steps, sorted by canvas and then parent before
// child. The visible area is passed down by value, so a mask narrows it for its descendants and
// not for siblings. WalkWidgets starts each canvas with the whole screen as that area.
void Walk(SceneObject& object, Rect area, std::vector<WidgetStep>& steps) {
    steps.push_back({WidgetStep::Kind::Widget, &object, area});
    const RectMask* mask = FirstEnabled<RectMask>(object);
    if (mask) {
        Rect clip = mask->ClipRect();
        // Pushed after the widget's own step, so a mask clips its children but not its own
        // object's graphics.
        steps.push_back({WidgetStep::Kind::ClipBegin, &object, clip});
        area = area.Intersect(clip);
    }
    for (Transform* t : object.Trans().Children()) {
        SceneObject& child = t->Object();
        if (child.ActiveSelf() && !child.Destroying() && !child.Get<Canvas>()) Walk(child, area, steps);
    }
    // Closes the clip after the last descendant, which keeps begins and ends paired when masks
    // nest.
    if (mask) steps.push_back({WidgetStep::Kind::ClipEnd, &object, {}});
}

}  // namespace

std::vector<WidgetStep> WalkWidgets() {
    std::vector<Canvas*> canvases;
    for (Canvas* c : Canvas::Live()) {
        if (c->IsActiveAndEnabled() && !c->Object().Destroying()) canvases.push_back(c);
    }
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->SortOrder < b->SortOrder; });
    std::vector<WidgetStep> steps;
    Vec2 screen = ScreenShape::Current().Size;
    for (Canvas* c : canvases) Walk(c->Object(), {0, 0, screen.x, screen.y}, steps);
    return steps;
}

}  // namespace hd
