// The physics world of the running scene: static colliders and the queries on them.
#pragma once

#include <memory>
#include <vector>

#include "platform/physics/Collider.h"
#include "platform/scene/Math.h"

class b2World;

namespace hd {

class RayGrid;

struct RayHit {
    Collider* Hit = nullptr;
    float Distance = 0;
    Vec2 Point;
    explicit operator bool() const { return Hit != nullptr; }
};

class Physics {
public:
    // The newest physics world is the current one until it is destroyed.
    Physics();
    ~Physics();
    Physics(const Physics&) = delete;
    Physics& operator=(const Physics&) = delete;

    static Physics& Current();
    static bool Exists();

    // The nearest collider on a layer in `mask` along the ray; one the ray starts inside is
    // hit at distance 0. A zero length or direction only tests the start point.
    static RayHit RayCast(Vec2 origin, Vec2 direction, float length, LayerMask mask);

    std::size_t BodyCount() const;

private:
    friend class Collider;

    b2Body* CreateBody(Collider& collider);
    void DestroyBody(Collider& collider);
    void MarkDirty(Collider& collider);
    void UnmarkDirty(Collider& collider);
    void SyncDirty();
    RayGrid& Grid() { return *grid_; }
    RayHit Cast(Vec2 origin, Vec2 direction, float length, LayerMask mask);

    std::unique_ptr<b2World> world_;
    std::unique_ptr<RayGrid> grid_;
    std::vector<Collider*> dirty_;
    Physics* previous_;
};

}  // namespace hd
