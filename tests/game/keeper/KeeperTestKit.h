// What the keeper's tests share: whether a widget shows, and what a text says.
#pragma once

#include <string>

#include "platform/scene/World.h"
#include "platform/ui/Text.h"
#include "support/TestWorld.h"

namespace hd {

inline bool Shown(const TestWorld& t, const std::string& path) {
    SceneObject* o = t.world.Find(path);
    return o && o->ActiveInHierarchy();
}

inline std::string TextOf(const TestWorld& t, const std::string& path) {
    SceneObject* o = t.world.Find(path);
    Text* text = o ? o->Get<Text>() : nullptr;
    return text ? text->Value() : "<no text at " + path + ">";
}

inline bool SavingShown(const TestWorld& t) { return Shown(t, "Canvas/Saving Text"); }

}  // namespace hd
