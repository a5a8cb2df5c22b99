// The run's zombies in spawn order, with a grid of their positions so that nearness questions
// cost the neighbourhood instead of the whole list.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/scene/Ref.h"

namespace hd {

class Zombie;

// Points with a payload in uniform square cells, found through an open-addressing table of the
// occupied cells. Answers are candidates: every point within the asked distance is offered,
// others may be, and the caller decides with its own exact test.
template <class T>
class PointGrid {
public:
    static constexpr float CellSize = 0.5f;

    int Insert(Vec2 at, T value) {
        int slot;
        if (free_.empty()) {
            slot = static_cast<int>(points_.size());
            points_.emplace_back();
        } else {
            slot = free_.back();
            free_.pop_back();
        }
        points_[slot] = {at, value, KeyOf(at), 0};
        Enter(slot);
        return slot;
    }
    void Move(int slot, Vec2 at) {
        Point& p = points_[slot];
        p.At = at;
        uint64_t key = KeyOf(at);
        if (key == p.Cell) return;
        Leave(slot);
        p.Cell = key;
        Enter(slot);
    }
    void Erase(int slot) {
        Leave(slot);
        free_.push_back(slot);
    }
    void Clear() {
        points_.clear();
        free_.clear();
        cells_.clear();
        table_.clear();
    }

    // f(at, value) for every point in the cells that reach within `distance` of `p`.
    template <class F>
    void ForEachNear(Vec2 p, float distance, F&& f) const {
        // The margin covers rounding in the callers' distance tests.
        float r = distance * 1.001f + 1e-4f * (1 + std::abs(p.x) + std::abs(p.y));
        int64_t x0 = Coord(p.x - r), x1 = Coord(p.x + r), y0 = Coord(p.y - r), y1 = Coord(p.y + r);
        if (!(r < HugeDistance) || (x1 - x0 + 1) * (y1 - y0 + 1) > static_cast<int64_t>(cells_.size())) {
            for (const Cell& cell : cells_) Offer(cell, f);
            return;
        }
        for (int64_t y = y0; y <= y1; ++y) {
            for (int64_t x = x0; x <= x1; ++x) {
                int c = Find(Pack(x, y));
                if (c >= 0) Offer(cells_[c], f);
            }
        }
    }

private:
    static constexpr float HugeDistance = 1e6f;
    static constexpr int Empty = -1;
    struct Point {
        Vec2 At;
        T Value;
        uint64_t Cell;
        int IndexInCell;
    };
    struct Cell {
        uint64_t Key;
        std::vector<int> Slots;
    };

    static int64_t Coord(float v) { return static_cast<int64_t>(std::floor(std::clamp(v / CellSize, -1e9f, 1e9f))); }
    static uint64_t Pack(int64_t x, int64_t y) {
        return (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(y);
    }
    static uint64_t KeyOf(Vec2 at) { return Pack(Coord(at.x), Coord(at.y)); }

    std::size_t Home(uint64_t key) const { return (key * 0x9E3779B97F4A7C15ull) >> shift_; }
    std::size_t Next(std::size_t i) const { return (i + 1) & (table_.size() - 1); }
    // The table position holding `key`, or the empty one where it would go.
    std::size_t Probe(uint64_t key) const {
        std::size_t i = Home(key);
        while (table_[i] != Empty && cells_[table_[i]].Key != key) i = Next(i);
        return i;
    }
    int Find(uint64_t key) const { return table_.empty() ? Empty : table_[Probe(key)]; }

    void Enter(int slot) {
        uint64_t key = points_[slot].Cell;
        int c = Find(key);
        if (c == Empty) c = AddCell(key);
        std::vector<int>& cell = cells_[c].Slots;
        points_[slot].IndexInCell = static_cast<int>(cell.size());
        cell.push_back(slot);
    }
    void Leave(int slot) {
        std::size_t at = Probe(points_[slot].Cell);
        std::vector<int>& cell = cells_[table_[at]].Slots;
        int last = cell.back();
        cell[points_[slot].IndexInCell] = last;
        points_[last].IndexInCell = points_[slot].IndexInCell;
        cell.pop_back();
        if (cell.empty()) RemoveCell(at);
    }
    int AddCell(uint64_t key) {
        if ((cells_.size() + 1) * 2 > table_.size()) Rehash(std::max<std::size_t>(16, table_.size() * 2));
        int c = static_cast<int>(cells_.size());
        cells_.push_back({key, {}});
        if (!spare_.empty()) {
            cells_.back().Slots.swap(spare_.back());
            spare_.pop_back();
        }
        table_[Probe(key)] = c;
        return c;
    }
    // Backward-shift deletion keeps every probe chain unbroken without tombstones.
    void RemoveCell(std::size_t at) {
        int c = table_[at];
        for (std::size_t hole = at, j = Next(at);; j = Next(j)) {
            if (table_[j] == Empty) {
                table_[hole] = Empty;
                break;
            }
            std::size_t home = Home(cells_[table_[j]].Key);
            bool stays = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
            if (stays) continue;
            table_[hole] = table_[j];
            hole = j;
        }
        spare_.push_back(std::move(cells_[c].Slots));
        int last = static_cast<int>(cells_.size()) - 1;
        if (c != last) {
            table_[Probe(cells_[last].Key)] = c;
            cells_[c] = std::move(cells_[last]);
        }
        cells_.pop_back();
    }
    void Rehash(std::size_t size) {
        table_.assign(size, Empty);
        shift_ = 64 - std::countr_zero(size);
        for (std::size_t c = 0; c < cells_.size(); ++c) table_[Probe(cells_[c].Key)] = static_cast<int>(c);
    }
    template <class F>
    void Offer(const Cell& cell, F& f) const {
        for (int s : cell.Slots) f(points_[s].At, std::as_const(points_[s].Value));
    }

    std::vector<Point> points_;
    std::vector<int> free_;
    std::vector<Cell> cells_;
    std::vector<std::vector<int>> spare_;  // emptied cells' storage, reused
    std::vector<int> table_;
    int shift_ = 64;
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
        void TransformChanged() override { Field->grid_.Move(Slot, Trans->Position().XY()); }
    };
    void Drop(std::size_t index);

    std::vector<Ref<Zombie>> list_;
    std::vector<std::unique_ptr<Entry>> entries_;  // alongside list_
    std::unordered_map<uint64_t, Entry*> byObject_;
    PointGrid<Tag> grid_;
    uint64_t nextSequence_ = 0;
};

}  // namespace hd
