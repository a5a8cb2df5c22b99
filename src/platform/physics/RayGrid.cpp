// Spatial hash upkeep and the cell walk along a ray.
#include "platform/physics/RayGrid.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <limits>

namespace hd {
namespace {

// Finds the nearest fixture along a ray by looking in the grid cells the ray crosses. Add, Move
// and Remove keep an item's id in the hash buckets of its cells, or in one separate list if it
// covers too many. Cast first retunes the grid if the number of items has drifted, clips the ray
// to the overall bounds, tests the big items, then walks cell by cell. The best hit so far
// shortens the ray for later tests and lets the walk stop early.
constexpr float Infinity = std::numeric_limits<float>::infinity();
// A box over 8 by 8 cells still goes into buckets; 9 by 8 makes 72 and counts as big.
constexpr int BigItemCells = 64;

bool Empty(const b2AABB& box) { return box.lowerBound.x > box.upperBound.x; }

// Beyond this an axis counts as one the ray does not move along; finite, so that the clip
// below never meets infinity times zero.
constexpr float FlatInverse = 1e30f;

// The fractions t in [t0, t1] for which p + t * d lies in the box, with inv = 1 / d per axis.
struct Span {
    float T0, T1;
    bool Empty() const { return T0 > T1; }
};

Span Clip(const b2AABB& box, b2Vec2 p, b2Vec2 inv, Span s) {
    // With a box from 2 to 4, p.x 0 and d.x 10, the x fractions are 0.2 and 0.4. A negative
    // inverse swaps the two, hence the min and max below. On a flat axis they are huge: opposite
    // signs inside the box change nothing, equal signs outside it empty the span.
    float ax = (box.lowerBound.x - p.x) * inv.x, bx = (box.upperBound.x - p.x) * inv.x;
    float ay = (box.lowerBound.y - p.y) * inv.y, by = (box.upperBound.y - p.y) * inv.y;
    return {std::max({s.T0, std::min(ax, bx), std::min(ay, by)}), std::min({s.T1, std::max(ax, bx), std::max(ay, by)})};
}

float Inverse(float d) { return std::clamp(1 / d, -FlatInverse, FlatInverse); }

int Step(float inverse) { return std::abs(inverse) >= FlatInverse ? 0 : (inverse > 0 ? 1 : -1); }

// Kept inside int range however far out a coordinate is.
int CellIndex(float v, float inverseCell) { return static_cast<int>(std::floor(std::clamp(v * inverseCell, -1e9f, 1e9f))); }

}  // namespace

b2AABB RayGrid::BoxOf(const Item& item) {
    b2AABB box;
    item.Fixture->GetShape()->ComputeAABB(&box, item.Fixture->GetBody()->GetTransform(), 0);
    // A margin, as Box2D's own boxes have, absorbs rounding in the walk.
    box.lowerBound -= b2Vec2(b2_aabbExtension, b2_aabbExtension);
    box.upperBound += b2Vec2(b2_aabbExtension, b2_aabbExtension);
    return box;
}

RayGrid::Range RayGrid::RangeOf(const b2AABB& box) const {
    // Both ends are inclusive. At cell size 2, a box from -0.5 to 3.5 covers cells -1 to 1.
    return {CellIndex(box.lowerBound.x, inverseCell_), CellIndex(box.lowerBound.y, inverseCell_),
            CellIndex(box.upperBound.x, inverseCell_), CellIndex(box.upperBound.y, inverseCell_)};
}

std::vector<RayGrid::ItemId>& RayGrid::Bucket(int x, int y) {
    uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u;
    // The mask works because Retune makes the bucket count a power of two. Different cells may
    // share a bucket, which costs extra tests but no wrong hits, as Visit checks the real shapes.
    return buckets_[h & (buckets_.size() - 1)];
}

void RayGrid::Insert(ItemId id) {
    Item& item = items_[id];
    item.Cells = RangeOf(item.Box);
    item.Big = item.Cells.Cells() > BigItemCells;
    if (item.Big) {
        big_.push_back(id);
        return;
    }
    for (int y = item.Cells.Y0; y <= item.Cells.Y1; ++y) {
        for (int x = item.Cells.X0; x <= item.Cells.X1; ++x) Bucket(x, y).push_back(id);
    }
}

void RayGrid::Erase(ItemId id) {
    // Works from the Cells and Big that Insert stored, not from the box, so Move can update the
    // box first.
    const Item& item = items_[id];
    auto drop = [id](std::vector<ItemId>& list) {
        auto at = std::find(list.begin(), list.end(), id);
        assert(at != list.end() && "a fixture is in every bucket of its cells");
        *at = list.back();
        list.pop_back();
    };
    if (item.Big) {
        drop(big_);
        return;
    }
    for (int y = item.Cells.Y0; y <= item.Cells.Y1; ++y) {
        for (int x = item.Cells.X0; x <= item.Cells.X1; ++x) drop(Bucket(x, y));
    }
}

RayGrid::ItemId RayGrid::Add(b2Fixture* fixture, Collider* owner) {
    ItemId id;
    if (free_.empty()) {
        id = static_cast<ItemId>(items_.size());
        items_.emplace_back();
    } else {
        id = free_.back();
        free_.pop_back();
    }
    // Taken after emplace_back, which may move the items and would leave an earlier reference
    // dangling.
    Item& item = items_[id];
    item.Fixture = fixture;
    item.Owner = owner;
    item.Box = BoxOf(item);
    if (Empty(bounds_)) bounds_ = item.Box;
    bounds_.Combine(item.Box);
    Insert(id);
    ++live_;
    return id;
}

void RayGrid::Move(ItemId id) {
    Item& item = items_[id];
    item.Box = BoxOf(item);
    bounds_.Combine(item.Box);
    // A small move that stays in the same cells needs just the new box.
    if (RangeOf(item.Box) == item.Cells) return;
    Erase(id);
    Insert(id);
}

void RayGrid::Remove(ItemId id) {
    Erase(id);
    // A null fixture marks the slot as free, and Retune skips it.
    items_[id].Fixture = nullptr;
    free_.push_back(id);
    --live_;
}

void RayGrid::Retune() {
    std::vector<ItemId> ids;
    std::vector<float> sizes;
    bounds_ = {{0, 0}, {-1, -1}};
    for (ItemId id = 0; id < static_cast<ItemId>(items_.size()); ++id) {
        const Item& item = items_[id];
        if (!item.Fixture) continue;
        ids.push_back(id);
        b2Vec2 extent = item.Box.upperBound - item.Box.lowerBound;
        sizes.push_back(std::max(extent.x, extent.y));
        if (Empty(bounds_)) bounds_ = item.Box;
        bounds_.Combine(item.Box);
    }
    // Cells about twice a typical fixture: a few huge ones (ground, borders) do not count.
    auto middle = sizes.begin() + static_cast<std::ptrdiff_t>(sizes.size() / 2);
    // Needs at least one live item, which Cast checks. Sizes 1, 1, 2, 2, 100 give a middle of 2
    // and a cell size of 4, whatever the 100 is.
    std::nth_element(sizes.begin(), middle, sizes.end());
    cellSize_ = std::max(2 * *middle, 1e-3f);
    inverseCell_ = 1 / cellSize_;
    std::size_t cells = 0;
    for (ItemId id : ids) cells += static_cast<std::size_t>(std::min(RangeOf(items_[id].Box).Cells(), BigItemCells));
    // Room for twice the cell entries, rounded up: 100 entries give 256 buckets. The old lists are
    // emptied, so the items are inserted afresh below.
    buckets_.assign(std::bit_ceil(std::max<std::size_t>(2 * cells, 64)), {});
    big_.clear();
    for (ItemId id : ids) Insert(id);
    tunedFor_ = live_;
}

void RayGrid::Visit(const std::vector<ItemId>& ids, const Ray& ray, LayerMask mask, Hit& best) const {
    for (ItemId id : ids) {
        const Item& item = items_[id];
        Span span = Clip(item.Box, ray.Input.p1, ray.Inverse, {0, best.Fraction});
        if (span.Empty() || !item.Owner->Accepts(mask)) continue;
        // Box2D's ray cast reports no hit for a ray that starts inside a shape, so that case is
        // tested as a point. Nothing can beat fraction 0, so the search ends.
        if (span.T0 == 0 && item.Fixture->TestPoint(ray.Input.p1)) {
            best = {item.Owner, 0};
            return;
        }
        b2RayCastInput clipped = ray.Input;
        clipped.maxFraction = best.Fraction;
        b2RayCastOutput out;
        if (ray.Moving && item.Fixture->RayCast(&out, clipped, 0)) best = {item.Owner, out.fraction};
    }
}

RayGrid::Hit RayGrid::Cast(b2Vec2 p1, b2Vec2 p2, LayerMask mask) {
    if (live_ == 0) return {};
    // Tuned for 10 items, the grid is retuned from 21 up or from 2 down.
    if (live_ > 2 * tunedFor_ || 4 * live_ < tunedFor_) Retune();
    b2Vec2 d = p2 - p1;
    Ray ray{{p1, p2, 1}, {Inverse(d.x), Inverse(d.y)}, p1 != p2};
    Span span = Clip(bounds_, p1, ray.Inverse, {0, 1});
    if (span.Empty()) return {};

    Hit best{nullptr, 1};
    Visit(big_, ray, mask, best);
    // Cells in ray order; next* are the fractions at which the ray leaves the current column / row.
    b2Vec2 entry = p1 + span.T0 * d;
    int x = CellIndex(entry.x, inverseCell_), y = CellIndex(entry.y, inverseCell_);
    int stepX = Step(ray.Inverse.x), stepY = Step(ray.Inverse.y);
    auto next = [this](int cell, int step, float start, float inverse) {
        // Measured from p1, not the entry point, so it compares directly with hit fractions. At
        // cell size 2, from x 1 in cell 0 with d.x 8, the column ends at (2 - 1) / 8 = 0.125, then
        // every 0.25.
        return step == 0 ? Infinity : (static_cast<float>(cell + (step > 0)) * cellSize_ - start) * inverse;
    };
    float nextX = next(x, stepX, p1.x, ray.Inverse.x), nextY = next(y, stepY, p1.y, ray.Inverse.y);
    float strideX = stepX ? std::abs(cellSize_ * ray.Inverse.x) : Infinity;
    float strideY = stepY ? std::abs(cellSize_ * ray.Inverse.y) : Infinity;
    while (best.Fraction > 0) {
        Visit(Bucket(x, y), ray, mask, best);
        float leave = std::min(nextX, nextY);
        // A hit within this cell cannot be beaten by a later cell. One farther out may be, because
        // an item's box can span several cells, so the walk goes on. A ray of no length has
        // infinite leave and stops after one cell.
        if (best.Fraction <= leave || leave >= span.T1) break;
        // On a tie y steps first and x in the next round, so a ray through a corner visits one
        // cell more.
        if (nextX < nextY) {
            x += stepX;
            nextX += strideX;
        } else {
            y += stepY;
            nextY += strideY;
        }
    }
    return best.Owner ? best : Hit{};
}

}  // namespace hd
