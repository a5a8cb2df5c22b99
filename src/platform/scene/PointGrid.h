// A uniform spatial hash of points: nearness questions that cost the neighbourhood of a point
// instead of every point there is.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/scene/Math.h"

namespace hd {

// Points with a payload in a uniform spatial hash: square cells folded onto a fixed square of
// buckets, each a linked list through the points, so that moves, adds and removals are O(1) and
// allocate nothing once warm. Cells a whole fold apart share a bucket, which costs only extra
// candidates. Answers are candidates: every point within the asked distance is offered, others
// may be, and the caller decides with its own exact test.
template <class T>
class PointGrid {
public:
    static constexpr float CellSize = 0.5f;
    static constexpr int Fold = 32;  // buckets per axis: 16 units before cells share a bucket

    PointGrid() : heads_(Fold * Fold, None) {}

    int Insert(Vec2 at, T value) {
        int slot;
        if (free_.empty()) {
            slot = static_cast<int>(nodes_.size());
            nodes_.emplace_back();
            values_.emplace_back();
            links_.emplace_back();
        } else {
            slot = free_.back();
            free_.pop_back();
        }
        nodes_[slot].At = at;
        values_[slot] = value;
        links_[slot].Bucket = BucketOf(at);
        Link(slot);
        return slot;
    }
    void Move(int slot, Vec2 at) {
        nodes_[slot].At = at;
        int bucket = BucketOf(at);
        if (bucket == links_[slot].Bucket) return;
        Unlink(slot);
        links_[slot].Bucket = bucket;
        Link(slot);
    }
    void Erase(int slot) {
        Unlink(slot);
        free_.push_back(slot);
    }
    Vec2 At(int slot) const { return nodes_[slot].At; }
    void Clear() {
        nodes_.clear();
        values_.clear();
        links_.clear();
        free_.clear();
        std::fill(heads_.begin(), heads_.end(), None);
    }

    // f(at, value) for every point in the buckets of the cells that reach within `distance` of `p`.
    template <class F>
    void ForEachNear(Vec2 p, float distance, F&& f) const {
        // The margin covers rounding in the callers' distance tests.
        float r = distance * 1.001f + 1e-4f * (1 + std::abs(p.x) + std::abs(p.y));
        int64_t x0 = Coord(p.x - r), y0 = Coord(p.y - r);
        int64_t x1 = std::min(Coord(p.x + r), x0 + Fold - 1), y1 = std::min(Coord(p.y + r), y0 + Fold - 1);
        for (int64_t y = y0; y <= y1; ++y) {
            for (int64_t x = x0; x <= x1; ++x) {
                for (int s = heads_[Bucket(x, y)]; s != None; s = nodes_[s].Next) {
                    f(nodes_[s].At, std::as_const(values_[s]));
                }
            }
        }
    }

private:
    static constexpr int None = -1;
    // What a walk reads is kept apart from the payload and the back links, so that the walk
    // stays in few cache lines.
    struct Node {
        Vec2 At;
        int Next;
    };
    struct Links {
        int Bucket, Prev;
    };

    // NaN lands in cell 0: it is never within any distance, so any bucket will do.
    static int64_t Coord(float v) {
        return v == v ? static_cast<int64_t>(std::floor(std::clamp(v / CellSize, -1e9f, 1e9f))) : 0;
    }
    static int Bucket(int64_t x, int64_t y) { return static_cast<int>((x & (Fold - 1)) + (y & (Fold - 1)) * Fold); }
    static int BucketOf(Vec2 at) { return Bucket(Coord(at.x), Coord(at.y)); }

    void Link(int slot) {
        int& head = heads_[links_[slot].Bucket];
        links_[slot].Prev = None;
        nodes_[slot].Next = head;
        if (head != None) links_[head].Prev = slot;
        head = slot;
    }
    void Unlink(int slot) {
        int prev = links_[slot].Prev, next = nodes_[slot].Next;
        (prev != None ? nodes_[prev].Next : heads_[links_[slot].Bucket]) = next;
        if (next != None) links_[next].Prev = prev;
    }

    std::vector<Node> nodes_;
    std::vector<T> values_;
    std::vector<Links> links_;
    std::vector<int> free_;
    std::vector<int> heads_;
};

}  // namespace hd
