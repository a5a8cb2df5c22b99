// Queries run on Box2D's broad phase; nothing is ever simulated, every body is static.
#include "platform/physics/Physics.h"

#include <box2d/box2d.h>

#include <cassert>

namespace hd {
namespace {

Physics* current = nullptr;

Collider& Owner(b2Fixture* f) { return *reinterpret_cast<Collider*>(f->GetUserData().pointer); }

b2Vec2 ToB2(Vec2 v) { return {v.x, v.y}; }

class NearestAlongRay final : public b2RayCastCallback {
public:
    explicit NearestAlongRay(LayerMask mask) : mask_(mask) {}
    float ReportFixture(b2Fixture* f, const b2Vec2& point, const b2Vec2&, float fraction) override {
        Collider& c = Owner(f);
        if (!c.Accepts(mask_)) return -1;  // ignore and go on
        Hit = &c;
        Point = {point.x, point.y};
        Fraction = fraction;
        return fraction;  // only nearer hits from now on
    }
    Collider* Hit = nullptr;
    Vec2 Point;
    float Fraction = 0;

private:
    LayerMask mask_;
};

class ContainingPoint final : public b2QueryCallback {
public:
    ContainingPoint(b2Vec2 point, LayerMask mask) : point_(point), mask_(mask) {}
    bool ReportFixture(b2Fixture* f) override {
        Collider& c = Owner(f);
        if (!c.Accepts(mask_) || !f->TestPoint(point_)) return true;
        Hit = &c;
        return false;
    }
    Collider* Hit = nullptr;

private:
    b2Vec2 point_;
    LayerMask mask_;
};

}  // namespace

Physics::Physics() : world_(std::make_unique<b2World>(b2Vec2{0, 0})), previous_(current) { current = this; }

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
    def.userData.pointer = reinterpret_cast<uintptr_t>(&collider);
    return world_->CreateBody(&def);
}

void Physics::DestroyBody(Collider& collider) {
    if (collider.dirtySlot_ >= 0) UnmarkDirty(collider);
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
    // Moved proxies wait in the broad phase's move buffer until a step pairs them; static
    // bodies never pair, but without this the buffer would grow with every move.
    world_->Step(0, 0, 0);
}

RayHit Physics::RayCast(Vec2 origin, Vec2 direction, float length, LayerMask mask) {
    Physics& physics = Current();
    physics.SyncDirty();
    if (RayHit inside = physics.PointHit(origin, mask)) return inside;
    return physics.Cast(origin, direction, length, mask);
}

RayHit Physics::PointHit(Vec2 point, LayerMask mask) const {
    b2AABB box;
    box.lowerBound = box.upperBound = ToB2(point);
    ContainingPoint query(ToB2(point), mask);
    world_->QueryAABB(&query, box);
    return {query.Hit, 0, point};
}

RayHit Physics::Cast(Vec2 origin, Vec2 direction, float length, LayerMask mask) const {
    if (!(length > 0)) return {};
    b2Vec2 from = ToB2(origin), to = ToB2(origin + direction.Normalized() * length);
    // Box2D asserts on a ray it cannot normalise: a zero direction, or a length lost in
    // rounding, leaves only the point test.
    if (!((to - from).LengthSquared() > 0)) return {};
    NearestAlongRay ray(mask);
    world_->RayCast(&ray, from, to);
    if (!ray.Hit) return {};
    return {ray.Hit, ray.Fraction * length, ray.Point};
}

}  // namespace hd
