// Collider bodies follow their transform lazily: a change only marks them, the next query syncs.
#include "platform/physics/Collider.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/physics/Physics.h"
#include "platform/physics/RayGrid.h"
#include "platform/scene/SceneObject.h"

namespace hd {
namespace {

// Turns a collider's shapes into Box2D fixtures on a static body and enters each fixture in the
// ray grid. Attaching creates the body and listens to the transform; a move or Refresh puts the
// collider on the physics world's list, and the next ray cast calls Sync. Sync places the body,
// then rebuilds the fixtures if asked or rescaled, or else just updates their grid entries.
// Detaching destroys the body through Physics and clears the links.
b2Vec2 Scaled(Vec2 v, Vec2 scale) { return {v.x * scale.x, v.y * scale.y}; }

// Box2D asserts on polygons it cannot hull, so those are caught here: after welding points as
// close as it would, at least three must remain and enclose some area.
std::optional<b2PolygonShape> MakePolygon(const std::vector<b2Vec2>& points) {
    constexpr float weld = 0.5f * b2_linearSlop;
    std::vector<b2Vec2> kept;
    for (b2Vec2 p : points) {
        bool close = std::any_of(kept.begin(), kept.end(),
                                 [&](b2Vec2 k) { return b2DistanceSquared(p, k) < weld * weld; });
        if (!close) kept.push_back(p);
    }
    // The count is taken after welding, so a point list over the vertex limit can still pass if
    // enough of its points coincide.
    if (kept.size() < 3 || kept.size() > b2_maxPolygonVertices) return std::nullopt;
    float twiceArea = 0;
    // The cross products around the ring sum to twice the signed area, 2 for a unit square. The
    // sign depends on the winding, which a mirrored scale flips, so the test below takes the
    // absolute value.
    for (std::size_t i = 0; i < kept.size(); ++i) twiceArea += b2Cross(kept[i], kept[(i + 1) % kept.size()]);
    if (std::abs(twiceArea) < 2 * b2_linearSlop * b2_linearSlop) return std::nullopt;
    b2PolygonShape shape;
    shape.Set(kept.data(), static_cast<int32>(kept.size()));
    return shape;
}

std::vector<b2Vec2> BoxCorners(const ColliderShape& s, Vec2 scale) {
    Vec2 h = s.Size * 0.5f;
    std::vector<b2Vec2> corners;
    for (Vec2 c : {Vec2{-h.x, -h.y}, Vec2{h.x, -h.y}, Vec2{h.x, h.y}, Vec2{-h.x, h.y}}) {
        // Rotating before scaling lets uneven scale skew the box: a square of side 2 turned 45
        // degrees, at scale (2, 1), becomes a diamond about 5.66 wide and 2.83 high.
        corners.push_back(Scaled(s.Center + Rotate(c, s.Angle), scale));
    }
    return corners;
}

b2Fixture* AddFixture(b2Body& body, const b2Shape& shape) {
    b2FixtureDef def;
    def.shape = &shape;
    return body.CreateFixture(&def);
}

// The fixture for a shape at this scale, or null for a shape that has shrunk to nothing.
b2Fixture* AddShape(b2Body& body, const ColliderShape& s, Vec2 scale) {
    switch (s.Kind) {
        case ColliderShape::Kind::Circle: {
            // A circle stays round: non-uniform scale takes the larger axis.
            float radius = s.Radius * std::max(std::abs(scale.x), std::abs(scale.y));
            // Written this way round to catch a NaN radius as well as zero and negative ones.
            if (!(radius > 0)) return nullptr;
            b2CircleShape circle;
            circle.m_p = Scaled(s.Center, scale);
            circle.m_radius = radius;
            return AddFixture(body, circle);
        }
        case ColliderShape::Kind::Box:
        case ColliderShape::Kind::Polygon: {
            std::vector<b2Vec2> points;
            if (s.Kind == ColliderShape::Kind::Box) {
                points = BoxCorners(s, scale);
            } else {
                for (Vec2 p : s.Points) points.push_back(Scaled(p, scale));
            }
            auto polygon = MakePolygon(points);
            return polygon ? AddFixture(body, *polygon) : nullptr;
        }
    }
    return nullptr;
}

}  // namespace

ColliderShape ColliderShape::Circle(Vec2 center, float radius) {
    ColliderShape s;
    s.Kind = Kind::Circle;
    s.Center = center;
    s.Radius = radius;
    return s;
}

ColliderShape ColliderShape::Box(Vec2 center, Vec2 size, float angleDeg) {
    ColliderShape s;
    s.Kind = Kind::Box;
    s.Center = center;
    s.Size = size;
    s.Angle = angleDeg;
    return s;
}

ColliderShape ColliderShape::Polygon(std::vector<Vec2> points) {
    ColliderShape s;
    s.Kind = Kind::Polygon;
    s.Points = std::move(points);
    return s;
}

void Collider::Attached() {
    if (!Physics::Exists()) return;
    physics_ = &Physics::Current();
    body_ = physics_->CreateBody(*this);
    Trans().AddListener(this);
    // Shapes are often filled in right after Add, so they are built at the first query.
    Refresh();
}

void Collider::Detached() {
    if (!physics_) return;
    // Goes first because it still needs the body and grid items that Forget clears.
    physics_->DestroyBody(*this);
    Forget();
}

void Collider::Forget() {
    Trans().RemoveListener(this);
    physics_ = nullptr;
    body_ = nullptr;
    gridItems_.clear();
    dirtySlot_ = -1;
}

void Collider::Refresh() {
    rebuild_ = true;
    MarkDirty();
}

bool Collider::Accepts(LayerMask mask) const {
    return (LayerBit(Object().Layer) & mask) != 0 && IsActiveAndEnabled();
}

void Collider::TransformChanged() { MarkDirty(); }

void Collider::MarkDirty() {
    // A collider already on the list is not added again, since it can remember just one slot for
    // UnmarkDirty to vacate.
    if (physics_ && dirtySlot_ < 0) physics_->MarkDirty(*this);
}

void Collider::Sync() {
    const Transform& t = Trans();
    Vec3 p = t.Position();
    // The body moves first because the grid computes its boxes from the body's transform.
    body_->SetTransform({p.x, p.y}, t.Rotation() * DegToRad);
    Vec3 s = t.LossyScale();
    Vec2 scale{s.x, s.y};
    // Position and rotation live in the body, but scale is baked into the fixtures' points and
    // radii, so a new scale needs a rebuild.
    if (rebuild_ || scale != builtScale_) {
        BuildFixtures(scale);
    } else {
        for (int32_t item : gridItems_) physics_->Grid().Move(item);
    }
    rebuild_ = false;
}

void Collider::BuildFixtures(Vec2 scale) {
    DropFixtures();
    for (const ColliderShape& s : Shapes) {
        if (b2Fixture* f = AddShape(*body_, s, scale)) gridItems_.push_back(physics_->Grid().Add(f, this));
    }
    builtScale_ = scale;
}

void Collider::DropFixtures() {
    // Grid entries go before the fixtures they point to, so the grid is not left holding destroyed
    // ones.
    for (int32_t item : gridItems_) physics_->Grid().Remove(item);
    gridItems_.clear();
    while (b2Fixture* f = body_->GetFixtureList()) body_->DestroyFixture(f);
}

}  // namespace hd
