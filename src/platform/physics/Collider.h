// Static collision shapes of a scene object, kept in the physics world for queries.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Math.h"
#include "platform/scene/Transform.h"

class b2Body;

namespace hd {

class Physics;

// One bit per scene-object layer (0..31).
using LayerMask = uint32_t;
constexpr LayerMask LayerBit(int layer) { return LayerMask{1} << layer; }

// A shape in the object's own frame, in world units before the object's scale.
struct ColliderShape {
    enum class Kind { Circle, Box, Polygon } Kind = Kind::Circle;
    Vec2 Center;
    float Radius = 0;
    Vec2 Size;        // full width and height of a box
    float Angle = 0;  // box rotation in degrees
    std::vector<Vec2> Points;  // convex polygon, 3 to 8 points

    static ColliderShape Circle(Vec2 center, float radius);
    static ColliderShape Box(Vec2 center, Vec2 size, float angleDeg = 0);
    static ColliderShape Polygon(std::vector<Vec2> points);
};

// One static body per object. Queries skip it while it is disabled or its object is inactive;
// a destroyed object's collider is still found until the end of that frame.
class Collider : public ComponentBase<Collider>, private TransformListener {
public:
    Collider() = default;
    explicit Collider(std::vector<ColliderShape> shapes) : Shapes(std::move(shapes)) {}
    // Copies the shapes only; the copy gets its own body when attached.
    Collider(const Collider& other) : ComponentBase<Collider>(other), Shapes(other.Shapes) {}

    std::vector<ColliderShape> Shapes;

    void Attached() override;
    void Detached() override;

    // Shapes are not watched: call this after editing them on a live collider.
    void Refresh();

    // Whether queries see this collider: enabled, active in the hierarchy, on a layer in `mask`.
    bool Accepts(LayerMask mask) const;

private:
    friend class Physics;

    void TransformChanged() override;
    void MarkDirty();
    // Brings the body in line with the transform (and the shapes, when asked or rescaled).
    void Sync();
    void BuildFixtures(Vec2 scale);
    void DropFixtures();
    // Drops every link to the physics world, which is going away or has let go of the body.
    void Forget();

    Physics* physics_ = nullptr;
    b2Body* body_ = nullptr;
    std::vector<int32_t> gridItems_;  // one per fixture
    Vec2 builtScale_;
    int dirtySlot_ = -1;  // place in the physics world's list of colliders to re-sync
    bool rebuild_ = false;
};

}  // namespace hd
