// The widgets of all canvases flattened in drawing order, shared by drawing and hit tests.
#pragma once

#include <vector>

#include "platform/scene/SceneObject.h"

namespace hd {

struct WidgetStep {
    enum class Kind { Widget, ClipBegin, ClipEnd };
    Kind What = Kind::Widget;
    SceneObject* Object = nullptr;
    // Widget: the area the screen and the enclosing masks leave visible. ClipBegin: the mask's rect.
    Rect Area;
};

// Enabled canvases of active objects by ascending SortOrder (ties: the earlier canvas first),
// each tree depth first with children after their parent. Inactive or dying objects are left
// out with their subtrees; a nested canvas is walked as a root of its own, not inside its parent.
std::vector<WidgetStep> WalkWidgets();

// The first enabled component of type T on the object.
template <class T>
T* FirstEnabled(const SceneObject& object) {
    for (const auto& c : object.Components()) {
        if (!c->Enabled()) continue;
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
}

template <class T, class F>
void ForEachEnabled(const SceneObject& object, F&& f) {
    for (const auto& c : object.Components()) {
        if (!c->Enabled()) continue;
        if (auto* t = dynamic_cast<T*>(c.get())) f(*t);
    }
}

}  // namespace hd
