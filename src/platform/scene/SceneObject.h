// A node of the 2D scene: name, layer, active flag, transform, children and components.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/ObjectId.h"
#include "platform/scene/Transform.h"

namespace hd {

class World;

class SceneObject {
    // First, so that the flags and the transform's placement share a cache line: the update
    // and culling passes read them for every object each frame.
    bool active_ = true;
    bool destroying_ = false;
    bool keep_ = false;
    Transform transform_;

public:
    // `world` is null for objects that belong to a template.
    SceneObject(std::string name, World* world);
    ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    std::string Name;
    int Layer = 0;

    ObjectId Id() const { return id_; }
    Transform& Trans() { return transform_; }
    const Transform& Trans() const { return transform_; }

    bool ActiveSelf() const { return active_; }
    void SetActive(bool active) { active_ = active; }
    bool ActiveInHierarchy() const { return active_ && (!transform_.Parent() || ParentActive()); }

    bool IsTemplate() const { return world_ == nullptr; }
    bool Destroying() const { return destroying_; }
    bool KeptAcrossLoads() const { return keep_; }
    void KeepAcrossLoads();

    SceneObject* Parent() const;
    SceneObject* Child(std::string_view path) const;
    // Slash-separated path from the root of the scene, e.g. "Canvas/Main/Play".
    std::string Path() const;

    template <class T>
    T* Get() const {
        for (const auto& c : components_) {
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        }
        return nullptr;
    }
    template <class T>
    T* GetInChildren() const;

    template <class T, class... Args>
    T& Add(Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *owned;
        Attach(std::move(owned));
        return ref;
    }
    void Attach(std::unique_ptr<Component> component);

    Component* ComponentAt(int slot) const {
        return slot >= 0 && slot < static_cast<int>(components_.size()) ? components_[slot].get() : nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

private:
    friend class World;
    friend class Component;

    bool ParentActive() const;

    World* world_;
    ObjectId id_;
    std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
T* SceneObject::GetInChildren() const {
    if (T* t = Get<T>()) return t;
    for (Transform* child : transform_.Children()) {
        if (T* t = child->Object().GetInChildren<T>()) return t;
    }
    return nullptr;
}

inline bool Component::IsActiveAndEnabled() const { return enabled_ && owner_ && owner_->ActiveInHierarchy(); }

}  // namespace hd
