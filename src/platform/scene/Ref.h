// Handles to scene objects, transforms and components: empty once the object is gone.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/scene/SceneObject.h"
#include "platform/scene/Template.h"
#include "platform/time/Clock.h"

namespace hd {

// While a template is cloned, maps the template's object ids to the clone's, so that
// references inside the template point into the clone.
class CloneMap {
public:
    using Pairs = std::vector<std::pair<ObjectId, ObjectId>>;
    class Scope {
    public:
        explicit Scope(const Pairs& pairs);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        const Pairs* previous_;
    };
    static ObjectId Remap(ObjectId id);
};

// Stores an id and a slot instead of a pointer, and looks the target up on each access, so a
// destroyed object reads as null rather than dangling.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) {
        if (target) {
            // A component must already be attached here, since its owner pointer is null until
            // SceneObject::Attach sets it.
            id_ = OwnerOf(*target).Id();
            slot_ = SlotOf(*target);
        }
    }
    Ref(T& target) : Ref(&target) {}
    // Copy construction goes through Remap while assignment keeps the id as it is. Component
    // copies made by ComponentBase::Copy run copy constructors, which is how their Ref members
    // come to point into the clone. Declaring this also suppresses the implicit move constructor,
    // so moves are remapped too.
    Ref(const Ref& other) : id_(CloneMap::Remap(other.id_)), slot_(other.slot_) {}
    Ref& operator=(const Ref& other) = default;

    T* Get() const {
        SceneObject* o = ObjectRegistry::Find(id_);
        if (!o) return nullptr;
        if constexpr (std::is_same_v<T, SceneObject>) {
            return o;
        } else if constexpr (std::is_same_v<T, Transform>) {
            return &o->Trans();
        } else {
            // The cast is unchecked and relies on the slot still holding the component it was
            // taken from. A remapped id keeps its slot number, so a clone must hold its components
            // in the template's order.
            return static_cast<T*>(o->ComponentAt(slot_));
        }
    }
    T* operator->() const {
        T* t = Get();
        assert(t && "dereferencing an empty reference");
        return t;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return Get() != nullptr; }
    // Compares identity, not liveness: a handle whose object is gone differs from a default one,
    // though both test as empty.
    bool operator==(const Ref& other) const { return id_ == other.id_ && slot_ == other.slot_; }
    bool Is(const T* target) const { return target && Get() == target; }
    ObjectId Id() const { return id_; }

private:
    static const SceneObject& OwnerOf(const SceneObject& o) { return o; }
    static const SceneObject& OwnerOf(const Transform& t) { return t.Object(); }
    static const SceneObject& OwnerOf(const Component& c) { return c.Object(); }
    // Negative slots mark targets that are not components; ComponentAt returns null for them.
    static int32_t SlotOf(const SceneObject&) { return -2; }
    static int32_t SlotOf(const Transform&) { return -1; }
    static int32_t SlotOf(const Component& c) { return c.Slot(); }

    ObjectId id_;
    int32_t slot_ = -3;
};

}  // namespace hd
