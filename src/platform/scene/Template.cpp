// Template trees and the remapping scope used while cloning them.
#include "platform/scene/Template.h"

#include "platform/scene/Ref.h"

namespace hd {

Template::Template(std::string name) { objects_.push_back(std::make_unique<SceneObject>(std::move(name), nullptr)); }

SceneObject& Template::Create(std::string name, SceneObject* parent) {
    objects_.push_back(std::make_unique<SceneObject>(std::move(name), nullptr));
    SceneObject& o = *objects_.back();
    o.Trans().SetParent(&(parent ? *parent : Root()).Trans(), false);
    return o;
}

namespace {
thread_local const CloneMap::Pairs* activeMap = nullptr;
}

// Keeps the map that was active so that a nested scope hands it back when it ends; scopes
// therefore have to close in reverse order.
CloneMap::Scope::Scope(const Pairs& pairs) : previous_(activeMap) { activeMap = &pairs; }
CloneMap::Scope::~Scope() { activeMap = previous_; }

ObjectId CloneMap::Remap(ObjectId id) {
    // Without a scope, or for an id the map lacks, such as an object outside the cloned tree, the
    // id comes back unchanged.
    if (!activeMap) return id;
    for (const auto& [from, to] : *activeMap) {
        if (from == id) return to;
    }
    return id;
}

}  // namespace hd
