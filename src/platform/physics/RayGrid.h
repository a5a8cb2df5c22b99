// A spatial hash of the colliders' fixtures, for the thousands of short probes cast a frame.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <vector>

#include "platform/physics/Collider.h"

namespace hd {

// Uniform cells hashed into buckets: a short ray walks one or two cells, which beats a tree
// walk, and a moved fixture only changes buckets when it crosses a cell edge. Activity and
// layers are read at query time, not stored.
class RayGrid {
public:
    using ItemId = int32_t;
    struct Hit {
        Collider* Owner = nullptr;
        float Fraction = 0;  // of the segment; 0 when the segment starts inside
    };

    ItemId Add(b2Fixture* fixture, Collider* owner);
    // Re-reads the fixture's box after its body moved.
    void Move(ItemId id);
    void Remove(ItemId id);

    // The nearest fixture along p1..p2 (which may be a single point) on a layer in `mask`.
    Hit Cast(b2Vec2 p1, b2Vec2 p2, LayerMask mask);

private:
    struct Range {
        int X0 = 0, Y0 = 0, X1 = -1, Y1 = -1;
        bool operator==(const Range&) const = default;
        int Cells() const { return (X1 - X0 + 1) * (Y1 - Y0 + 1); }
    };
    struct Item {
        b2Fixture* Fixture = nullptr;
        Collider* Owner = nullptr;
        b2AABB Box;
        Range Cells;
        bool Big = false;  // spans too many cells: kept in one list that every ray tests
    };
    struct Ray {
        b2RayCastInput Input;
        b2Vec2 Inverse;  // 1 / (p2 - p1) per axis, huge along an axis it does not move on
        bool Moving;     // false for a point test
    };

    static b2AABB BoxOf(const Item& item);
    Range RangeOf(const b2AABB& box) const;
    std::vector<ItemId>& Bucket(int x, int y);
    void Insert(ItemId id);
    void Erase(ItemId id);
    // Picks the cell size from the fixtures' sizes and rehashes them all.
    void Retune();
    void Visit(const std::vector<ItemId>& ids, const Ray& ray, LayerMask mask, Hit& best) const;

    std::vector<Item> items_;
    std::vector<ItemId> free_;
    std::vector<std::vector<ItemId>> buckets_{1};
    std::vector<ItemId> big_;
    b2AABB bounds_{{0, 0}, {-1, -1}};  // holds every fixture's box; only grows between retunes
    float cellSize_ = 1, inverseCell_ = 1;
    std::size_t live_ = 0, tunedFor_ = 0;
};

}  // namespace hd
