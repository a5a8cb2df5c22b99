// Box2D keeps the shapes and their placement; nothing is ever simulated, and queries go
// through the ray grid, so bodies stay out of Box2D's own broad phase.
#include "platform/physics/Physics.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cassert>

#include "platform/physics/RayGrid.h"

namespace hd {
namespace {

Physics* current = nullptr;

b2Vec2 ToB2(Vec2 v) { return {v.x, v.y}; }

}  // namespace

Physics::Physics()
    : world_(std::make_unique<b2World>(b2Vec2{0, 0})), grid_(std::make_unique<RayGrid>()), previous_(current) {
    current = this;
}

Physics::~Physics() {
    for (b2Body* b = world_->GetBodyList(); b; b = b->GetNext()) {
        reinterpret_cast<Collider*>(b->GetUserData().pointer)->Forget();
    }
    assert(current == this && "physics worlds must be destroyed in reverse order of creation");
    current = previous_;
}

Physics& Physics::Current() {
    assert(current && "no physics world is running");
    return *current;
}

bool Physics::Exists() { return current != nullptr; }

std::size_t Physics::BodyCount() const { return static_cast<std::size_t>(world_->GetBodyCount()); }

b2Body* Physics::CreateBody(Collider& collider) {
    b2BodyDef def;
    def.type = b2_staticBody;
    // A disabled body has no broad-phase proxies to keep up on every move; its fixtures
    // still answer point and ray tests.
    def.enabled = false;
    def.userData.pointer = reinterpret_cast<uintptr_t>(&collider);
    return world_->CreateBody(&def);
}

void Physics::DestroyBody(Collider& collider) {
    if (collider.dirtySlot_ >= 0) UnmarkDirty(collider);
    collider.DropFixtures();
    world_->DestroyBody(collider.body_);
}

void Physics::MarkDirty(Collider& collider) {
    collider.dirtySlot_ = static_cast<int>(dirty_.size());
    dirty_.push_back(&collider);
}

void Physics::UnmarkDirty(Collider& collider) {
    Collider* last = dirty_.back();
    dirty_[collider.dirtySlot_] = last;
    last->dirtySlot_ = collider.dirtySlot_;
    dirty_.pop_back();
    collider.dirtySlot_ = -1;
}

void Physics::SyncDirty() {
    if (dirty_.empty()) return;
    for (Collider* c : dirty_) {
        c->Sync();
        c->dirtySlot_ = -1;
    }
    dirty_.clear();
}

RayHit Physics::RayCast(Vec2 origin, Vec2 direction, float length, LayerMask mask) {
    Physics& physics = Current();
    physics.SyncDirty();
    return physics.Cast(origin, direction, length, mask);
}

RayHit Physics::Cast(Vec2 origin, Vec2 direction, float length, LayerMask mask) {
    b2Vec2 from = ToB2(origin), to = ToB2(origin + direction.Normalized() * std::max(length, 0.0f));
    // A zero length or direction, or a length lost in rounding, leaves only the point test
    // (Box2D would assert on such a ray).
    if (!((to - from).LengthSquared() > 0)) to = from;
    RayGrid::Hit hit = grid_->Cast(from, to, mask);
    if (!hit.Owner) return {};
    b2Vec2 at = from + hit.Fraction * (to - from);
    return {hit.Owner, hit.Fraction * length, {at.x, at.y}};
}

}  // namespace hd
