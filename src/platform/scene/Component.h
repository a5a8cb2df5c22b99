// Base of everything attached to a scene object: engine parts and the game's controllers.
#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>

#include "platform/sequence/Sequence.h"

namespace hd {

class SceneObject;
class Transform;

class Component {
public:
    virtual ~Component() = default;
    Component& operator=(const Component&) = delete;

    // Creation call: once, when the object is created (after a whole scene or clone is built).
    virtual void Created() {}
    // Once, before the first frame update, when enabled and active in the hierarchy.
    virtual void BeforeFirstFrame() {}
    virtual void FrameUpdate() {}

    // Engine hooks: the component joins or leaves a live world (never called for templates).
    virtual void Attached() {}
    virtual void Detached() {}

    virtual std::unique_ptr<Component> Copy() const = 0;
    // False for types without their own frame update, which then cost nothing per frame.
    virtual bool UpdatesEachFrame() const = 0;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }
    inline bool IsActiveAndEnabled() const;  // defined with SceneObject

    SceneObject& Object() const { return *owner_; }
    Transform& Trans() const;
    int Slot() const { return slot_; }
    bool Started() const { return started_; }

    // Hands a running sequence to the engine; it ends with this component's object.
    void StartSequence(Sequence sequence);

protected:
    Component() = default;
    // Copies configuration only: a copy belongs to no object until it is attached.
    Component(const Component& other) : enabled_(other.enabled_) {}

private:
    friend class SceneObject;
    friend class World;

    SceneObject* owner_ = nullptr;
    int slot_ = -1;
    bool enabled_ = true;
    bool started_ = false;
    uint64_t order_ = 0;  // creation order, which is also update order
};

// Gives a component type the copy that cloning a template needs.
template <class Derived>
class ComponentBase : public Component {
public:
    std::unique_ptr<Component> Copy() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
    bool UpdatesEachFrame() const override {
        return !std::is_same_v<decltype(&Derived::FrameUpdate), void (Component::*)()>;
    }
};

}  // namespace hd
