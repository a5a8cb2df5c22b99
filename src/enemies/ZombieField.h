// The run's zombies in spawn order, with a grid of their positions so that nearness questions
// cost the neighbourhood instead of the whole list.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/scene/Ref.h"

namespace hd {

class Zombie;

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

// Every add and removal goes through here, and each listed zombie's transform reports its moves,
// so the grid cannot fall behind the list. A zombie freed while listed stays in the list as an
// empty reference, as a plain list would keep it, and is skipped by the questions.
class ZombieField {
public:
    ZombieField() = default;
    // A copy starts empty: the list belongs to a live run, not to configuration.
    ZombieField(const ZombieField&) {}
    ZombieField& operator=(const ZombieField&) = delete;
    ~ZombieField();

    // Appending and clearing are spelt as on the plain list this replaces, and so is reading.
    void emplace_back(Zombie* zombie);
    void clear();
    // Keeps the order of the others; nothing happens for a zombie that is not listed.
    void Remove(Zombie& zombie);

    const std::vector<Ref<Zombie>>& List() const { return list_; }
    operator const std::vector<Ref<Zombie>>&() const { return list_; }
    auto begin() const { return list_.begin(); }
    auto end() const { return list_.end(); }
    std::size_t size() const { return list_.size(); }
    bool empty() const { return list_.empty(); }
    const Ref<Zombie>& operator[](std::size_t i) const { return list_[i]; }
    const Ref<Zombie>& back() const { return list_.back(); }

    // The first listed zombie, in list order, closer than `distance` to `p` whose transform is
    // not `except`; null when there is none.
    Zombie* FirstCloserThan(Vec3 p, float distance, const Transform* except = nullptr) const;
    // Every listed zombie at most `reach` from `p`, in list order.
    std::vector<Zombie*> Within(Vec3 p, float reach) const;

private:
    struct Entry;
    // What the grid holds, so that a question rejects most candidates without a visit to the entry.
    struct Tag {
        uint64_t Sequence;
        const Transform* Trans;
        Entry* Owner;
    };
    struct Entry final : TransformListener {
        ZombieField* Field;
        Ref<Zombie> Listed;
        Zombie* Raw;
        Transform* Trans;
        uint64_t Sequence;
        int Slot;
        Entry(ZombieField* field, Zombie& zombie, Transform& trans, uint64_t sequence);
        bool Live() const;
        // Turns are reported too; they leave the point where it is.
        void TransformChanged() override {
            Vec2 at = Trans->Position().XY();
            if (!(at == Field->grid_.At(Slot))) Field->grid_.Move(Slot, at);
        }
    };
    void Drop(std::size_t index);

    std::vector<Ref<Zombie>> list_;
    std::vector<Entry*> entries_;  // alongside list_; plain pointers, so that erasing is a block move
    std::unordered_map<uint64_t, std::unique_ptr<Entry>> byObject_;
    PointGrid<Tag> grid_;
    uint64_t nextSequence_ = 0;
};

inline Zombie* ZombieField::FirstCloserThan(Vec3 p, float distance, const Transform* except) const {
    const Entry* first = nullptr;
    uint64_t firstSequence = UINT64_MAX;
    grid_.ForEachNear(p.XY(), distance, [&](Vec2 at, const Tag& t) {
        // The asker itself is always a candidate: it is turned away before any arithmetic.
        if (t.Trans == except || t.Sequence >= firstSequence || !(Distance2D({at.x, at.y, 0}, p) < distance)) return;
        if (t.Owner->Live()) {
            first = t.Owner;
            firstSequence = t.Sequence;
        }
    });
    return first ? first->Raw : nullptr;
}

}  // namespace hd
