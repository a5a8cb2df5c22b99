// World placement is derived from the parent chain on demand; hierarchies here are shallow.
#include "platform/scene/Transform.h"

#include <algorithm>
#include <cassert>

#include "platform/scene/SceneObject.h"

namespace hd {

void Transform::SetLocalPosition(Vec3 p) {
    localPosition_ = p;
    Changed();
}

void Transform::SetLocalRotation(float degrees) {
    localRotation_ = degrees;
    Changed();
}

void Transform::SetLocalScale(Vec3 s) {
    localScale_ = s;
    Changed();
}

Vec3 Transform::ParentPoint(Vec3 local) const { return parent_->TransformPoint(local); }

float Transform::ParentRotation() const { return parent_->Rotation(); }

void Transform::SetPosition(Vec3 world) {
    SetLocalPosition(parent_ ? parent_->InverseTransformPoint(world) : world);
}

// Both locals are derived from the parent alone, so their order does not matter; writing the
// fields directly instead of calling the two setters is what keeps it to a single Changed().
void Transform::SetPositionAndRotation(Vec3 world, float worldDegrees) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(world) : world;
    localRotation_ = parent_ ? worldDegrees - parent_->Rotation() : worldDegrees;
    Changed();
}

void Transform::SetRotation(float worldDegrees) {
    SetLocalRotation(parent_ ? worldDegrees - parent_->Rotation() : worldDegrees);
}

Vec3 Transform::ParentScaled() const {
    Vec3 p = parent_->LossyScale();
    return {p.x * localScale_.x, p.y * localScale_.y, p.z * localScale_.z};
}

void Transform::Translate(Vec3 delta) {
    Vec2 d = Rotate(delta.XY(), Rotation());
    Vec3 p = Position();
    SetPosition({p.x + d.x, p.y + d.y, p.z + delta.z});
}

// Scale first, then rotate, then offset; the inverse undoes these in the opposite order. With
// position (10, 0), scale 2 and no rotation, local (3, 1) becomes (16, 2).
Vec3 Transform::TransformPoint(Vec3 local) const {
    Vec3 s = LossyScale();
    Vec2 v = Rotate({local.x * s.x, local.y * s.y}, Rotation());
    Vec3 p = Position();
    return {p.x + v.x, p.y + v.y, p.z + local.z * s.z};
}

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
    Vec3 p = Position();
    Vec3 s = LossyScale();
    Vec2 v = Rotate({world.x - p.x, world.y - p.y}, -Rotation());
    // An axis scaled to zero has no inverse, so its coordinate comes back as 0 instead of infinity
    // or NaN.
    auto div = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
    return {div(v.x, s.x), div(v.y, s.y), div(world.z - p.z, s.z)};
}

void Transform::SetParent(Transform* parent, bool keepWorld) {
    assert(parent != this && !(parent && IsAncestorOf(*parent)) && "a transform cannot parent itself");
    // Read the world values before the links change, since they are computed through the current
    // parent chain.
    Vec3 pos = Position();
    float rot = Rotation();
    Vec3 scale = LossyScale();
    if (parent_) std::erase(parent_->children_, this);
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    if (keepWorld) {
        if (parent_) {
            Vec3 ps = parent_->LossyScale();
            // World scale 6 under a parent scaled 2 becomes local 3; below a zero-scaled parent
            // the world value is kept undivided.
            auto div = [](float a, float b) { return b != 0 ? a / b : a; };
            localScale_ = {div(scale.x, ps.x), div(scale.y, ps.y), div(scale.z, ps.z)};
        } else {
            localScale_ = scale;
        }
        localRotation_ = parent_ ? rot - parent_->Rotation() : rot;
        localPosition_ = parent_ ? parent_->InverseTransformPoint(pos) : pos;
    }
    Changed();
}

Transform* Transform::Find(std::string_view path) const {
    std::size_t slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    for (Transform* child : children_) {
        if (child->Object().Name != head) continue;
        if (slash == std::string_view::npos) return child;
        // A matching name whose subtree lacks the rest of the path does not end the search, so
        // siblings with the same name are tried in order.
        if (Transform* found = child->Find(path.substr(slash + 1))) return found;
    }
    return nullptr;
}

bool Transform::IsAncestorOf(const Transform& other) const {
    for (const Transform* t = other.parent_; t; t = t->parent_) {
        if (t == this) return true;
    }
    return false;
}

void Transform::RemoveListener(TransformListener* l) { std::erase(listeners_, l); }

// Recurses because the world placement of descendants depends on this one. Listeners must not add
// or remove listeners here, or re-parent the children being walked, since that changes the vectors
// under iteration.
void Transform::Changed() {
    for (TransformListener* l : listeners_) l->TransformChanged();
    for (Transform* child : children_) child->Changed();
}

}  // namespace hd
