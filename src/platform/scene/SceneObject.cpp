// Scene-object bookkeeping; the world decides when objects live and die.
#include "platform/scene/SceneObject.h"

#include <cassert>

#include "platform/scene/World.h"

namespace hd {

// transform_ is declared first and so is built first: it receives this object before Name and id_
// are initialised.
SceneObject::SceneObject(std::string name, World* world)
    : transform_(*this), Name(std::move(name)), world_(world), id_(ObjectRegistry::Add(this)) {}

// The body runs before the members are destroyed, so handles to this object already read as empty
// while its components are being torn down.
SceneObject::~SceneObject() { ObjectRegistry::Remove(id_); }

// Needs a parent; ActiveInHierarchy checks that first. The two call each other up the chain until
// an inactive object or the root.
bool SceneObject::ParentActive() const { return transform_.Parent()->Object().ActiveInHierarchy(); }

void SceneObject::KeepAcrossLoads() {
    assert(!transform_.Parent() && "only root objects can be kept across scene loads");
    keep_ = true;
}

SceneObject* SceneObject::Parent() const {
    Transform* p = transform_.Parent();
    return p ? &p->Object() : nullptr;
}

SceneObject* SceneObject::Child(std::string_view path) const {
    Transform* t = transform_.Find(path);
    return t ? &t->Object() : nullptr;
}

std::string SceneObject::Path() const {
    std::string path = Name;
    // Each ancestor goes in front, so the root ends up first: "Play", "Main/Play",
    // "Canvas/Main/Play".
    for (const SceneObject* p = Parent(); p; p = p->Parent()) path = p->Name + "/" + path;
    return path;
}

void SceneObject::Attach(std::unique_ptr<Component> component) {
    component->owner_ = this;
    // Read before the push, so it equals the component's index, which Ref stores to find it again.
    component->slot_ = static_cast<int>(components_.size());
    // Taken before the move empties the pointer; it stays valid when the vector grows, because
    // only the owning pointers move.
    Component* raw = component.get();
    components_.push_back(std::move(component));
    if (world_) world_->ComponentAttached(*raw);
}

Transform& Component::Trans() const { return owner_->Trans(); }

void Component::StartSequence(Sequence sequence) {
    assert(owner_ && !owner_->IsTemplate() && "sequences run only on live objects");
    // A sequence that is already done is dropped here. The others are adopted under the object's
    // id, not its address.
    if (!sequence.Done()) owner_->world_->Sequences().Adopt(owner_->Id(), std::move(sequence));
}

}  // namespace hd
