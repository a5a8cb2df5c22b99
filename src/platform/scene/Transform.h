// Position, z rotation and scale of a scene object, and its place in the hierarchy.
#pragma once

#include <string_view>
#include <vector>

#include "platform/scene/Math.h"

namespace hd {

class SceneObject;

// Told when a transform (or one of its ancestors) moves, so that derived state such as
// a physics body can follow without polling every frame.
class TransformListener {
public:
    virtual ~TransformListener() = default;
    virtual void TransformChanged() = 0;
};

class Transform {
public:
    explicit Transform(SceneObject& owner) : owner_(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    SceneObject& Object() const { return *owner_; }

    Vec3 LocalPosition() const { return localPosition_; }
    void SetLocalPosition(Vec3 p);
    float LocalRotation() const { return localRotation_; }
    void SetLocalRotation(float degrees);
    Vec3 LocalScale() const { return localScale_; }
    void SetLocalScale(Vec3 s);
    void SetLocalScale(float uniform) { SetLocalScale(Vec3{uniform, uniform, uniform}); }

    // Inline for roots, which is what most moving objects are.
    Vec3 Position() const { return parent_ ? ParentPoint(localPosition_) : localPosition_; }
    void SetPosition(Vec3 world);
    float Rotation() const { return parent_ ? ParentRotation() + localRotation_ : localRotation_; }
    // Both at once, with one notice to the listeners.
    void SetPositionAndRotation(Vec3 world, float worldDegrees);
    void SetRotation(float worldDegrees);
    Vec3 LossyScale() const { return parent_ ? ParentScaled() : localScale_; }

    // Unit axes of this transform in world space (rotation only).
    Vec2 Right() const { return Rotate({1, 0}, Rotation()); }
    Vec2 Up() const { return Rotate({0, 1}, Rotation()); }

    // Moves the object in its own axes; scale does not enter.
    void Translate(Vec3 delta);

    Vec3 TransformPoint(Vec3 local) const;
    Vec3 InverseTransformPoint(Vec3 world) const;

    Transform* Parent() const { return parent_; }
    const std::vector<Transform*>& Children() const { return children_; }
    // Re-parents; with keepWorld the world placement stays as it was.
    void SetParent(Transform* parent, bool keepWorld = true);
    // A descendant by name or slash-separated path of names.
    Transform* Find(std::string_view path) const;
    bool IsAncestorOf(const Transform& other) const;

    void AddListener(TransformListener* l) { listeners_.push_back(l); }
    void RemoveListener(TransformListener* l);

private:
    void Changed();
    Vec3 ParentPoint(Vec3 local) const;
    float ParentRotation() const;
    Vec3 ParentScaled() const;

    // Placement first: it is what every frame reads.
    Transform* parent_ = nullptr;
    Vec3 localPosition_{};
    float localRotation_ = 0;
    Vec3 localScale_{1, 1, 1};
    SceneObject* owner_;
    std::vector<TransformListener*> listeners_;
    std::vector<Transform*> children_;
};

}  // namespace hd
