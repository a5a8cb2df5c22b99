// What a finger can press on the screen as it is now, found by walking the live canvases: every
// control's hit area (the visible parts of the raycast targets that lead to it) and the checks a
// thumb needs of them: tall enough, and no two overlapping.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/render/ScreenShape.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Control.h"
#include "platform/ui/DragScroll.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/WidgetTree.h"

namespace hd::uitest {

// 7 mm on the reference phone, a 6.1-inch 19.5:9 screen, whose 1080 units of height are 64.6 mm.
inline constexpr float LeastTouchHeight = 117;
inline constexpr float MillimetresPerUnit = 64.6f / 1080;

struct TouchTarget {
    const SceneObject* Object = nullptr;  // the control's
    std::vector<Rect> Areas;
    Rect Bounds() const {
        Rect b = Areas.front();
        for (const Rect& a : Areas) {
            float x1 = std::max(b.x + b.w, a.x + a.w), y1 = std::max(b.y + b.h, a.y + a.h);
            b.x = std::min(b.x, a.x);
            b.y = std::min(b.y, a.y);
            b.w = x1 - b.x;
            b.h = y1 - b.y;
        }
        return b;
    }
};

// The object carrying the enabled control nearest above `object`, as presses find it.
inline const SceneObject* ControlOwner(const SceneObject& object) {
    for (const SceneObject* o = &object; o; o = o->Parent()) {
        for (const auto& c : o->Components()) {
            if (c->Enabled() && dynamic_cast<const Control*>(c.get())) return o;
        }
    }
    return nullptr;
}

// Hit areas as presses find them: a raycast target leads to the control nearest above it, unless
// a target drawn later (a backdrop, another control) covers it whole.
inline std::vector<TouchTarget> TouchTargets() {
    struct Area {
        const SceneObject* Owner;
        Rect Where;
    };
    std::vector<Area> areas;
    Vec2 size = ScreenShape::Current().Size;
    Rect screen{0, 0, size.x, size.y};
    for (const WidgetStep& step : WalkWidgets()) {
        if (step.What != WidgetStep::Kind::Widget) continue;
        const SceneObject& o = *step.Object;
        const RectTransform* rect = o.Get<RectTransform>();
        bool target = false;
        ForEachEnabled<Graphic>(o, [&](const Graphic& g) { target = target || g.RaycastTarget; });
        if (!rect || !target) continue;
        Rect area = rect->WorldRect().Intersect(step.Area).Intersect(screen);
        if (area.w > 0 && area.h > 0) areas.push_back({ControlOwner(o), area});
    }
    auto covers = [](const Rect& over, const Rect& under) {
        return over.x <= under.x && over.y <= under.y && under.x + under.w <= over.x + over.w &&
               under.y + under.h <= over.y + over.h;
    };
    std::vector<TouchTarget> targets;
    for (std::size_t i = 0; i < areas.size(); ++i) {
        const Area& a = areas[i];
        if (!a.Owner) continue;
        bool covered =
            std::any_of(areas.begin() + static_cast<std::ptrdiff_t>(i) + 1, areas.end(),
                        [&](const Area& later) { return later.Owner != a.Owner && covers(later.Where, a.Where); });
        if (covered) continue;
        auto it =
            std::find_if(targets.begin(), targets.end(), [&](const TouchTarget& t) { return t.Object == a.Owner; });
        if (it == targets.end()) {
            targets.push_back({a.Owner, {a.Where}});
        } else {
            it->Areas.push_back(a.Where);
        }
    }
    return targets;
}

// A list's items lie on the list that scrolls them.
inline bool ScrollsTheOther(const SceneObject& list, const SceneObject& item) {
    return list.Trans().IsAncestorOf(item.Trans()) && FirstEnabled<DragScroll>(list);
}

// Every control on the screen now is at least LeastTouchHeight tall, and none overlaps another
// but the list under its own items.
// Prints each height; `where` names the screen. Returns how many controls were measured.
inline std::size_t ExpectThumbSized(const std::string& where, bool print = true) {
    std::vector<TouchTarget> targets = TouchTargets();
    for (const TouchTarget& t : targets) {
        float h = t.Bounds().h;
        if (print)
            std::printf("touch target: %-24s %-52s %5.0f units %4.1f mm\n", where.c_str(), t.Object->Path().c_str(), h,
                        h * MillimetresPerUnit);
        EXPECT_GE(h, LeastTouchHeight) << where << ": " << t.Object->Path() << " is " << h * MillimetresPerUnit
                                       << " mm tall";
    }
    for (std::size_t i = 0; i < targets.size(); ++i) {
        for (std::size_t k = i + 1; k < targets.size(); ++k) {
            const TouchTarget &a = targets[i], &b = targets[k];
            if (ScrollsTheOther(*a.Object, *b.Object) || ScrollsTheOther(*b.Object, *a.Object)) continue;
            for (const Rect& ra : a.Areas) {
                for (const Rect& rb : b.Areas) {
                    Rect both = ra.Intersect(rb);
                    EXPECT_FALSE(both.w > 0 && both.h > 0)
                        << where << ": " << a.Object->Path() << " and " << b.Object->Path() << " overlap";
                }
            }
        }
    }
    return targets.size();
}

}  // namespace hd::uitest
