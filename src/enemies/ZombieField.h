// The run's zombies in spawn order, with a grid of their positions so that nearness questions
// cost the neighbourhood instead of the whole list.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/scene/PointGrid.h"
#include "platform/scene/Ref.h"

namespace hd {

class Zombie;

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
