// The list and the grid change together; entries sit alongside the list, so removal finds its
// place by sequence number and erases both at that index.
#include "enemies/ZombieField.h"

#include <cassert>

#include "enemies/Zombie.h"

namespace hd {
namespace {

// Keeps four structures in step for each listed zombie: the public list, the entries beside it,
// the map that owns those entries, and the position grid. Adding fills all four and subscribes the
// entry to its transform, whose later moves then shift the grid point. Sequence numbers only rise,
// so the entries stay sorted by them. Queries take candidates from the grid and skip entries whose
// zombie has been freed.
uint64_t Key(ObjectId id) { return (static_cast<uint64_t>(id.generation) << 32) | id.index; }

Vec3 Flat(Vec2 at) { return {at.x, at.y, 0}; }

}  // namespace

ZombieField::Entry::Entry(ZombieField* field, Zombie& zombie, Transform& trans, uint64_t sequence)
    : Field(field), Listed(zombie), Raw(&zombie), Trans(&trans), Sequence(sequence), Slot(-1) {}

// Once this is false, Raw and Trans may dangle, so callers test it before following either.
bool ZombieField::Entry::Live() const { return Listed.Get() == Raw; }

ZombieField::~ZombieField() { clear(); }

void ZombieField::emplace_back(Zombie* z) {
    assert(z && !byObject_.count(Key(z->Object().Id())) && "a zombie is listed once");
    Zombie& zombie = *z;
    Transform& trans = *zombie.VarTransform;
    auto entry = std::make_unique<Entry>(this, zombie, trans, nextSequence_++);
    // Slot must be set before the listener is added, because TransformChanged uses it to look up
    // the grid point.
    entry->Slot = grid_.Insert(trans.Position().XY(), {entry->Sequence, &trans, entry.get()});
    trans.AddListener(entry.get());
    entries_.push_back(entry.get());
    byObject_.emplace(Key(zombie.Object().Id()), std::move(entry));
    list_.emplace_back(zombie);
}

void ZombieField::Remove(Zombie& zombie) {
    auto it = byObject_.find(Key(zombie.Object().Id()));
    if (it == byObject_.end()) return;
    uint64_t sequence = it->second->Sequence;
    // No equality check is needed: the map has just shown that the entry exists.
    auto at = std::lower_bound(entries_.begin(), entries_.end(), sequence,
                               [](const Entry* e, uint64_t s) { return e->Sequence < s; });
    Drop(static_cast<std::size_t>(at - entries_.begin()));
}

void ZombieField::Drop(std::size_t index) {
    Entry& e = *entries_[index];
    if (e.Live()) e.Trans->RemoveListener(&e);
    grid_.Erase(e.Slot);
    // Everything read through e has to come before this, and the pointer left in entries_ goes on
    // the next line.
    byObject_.erase(Key(e.Listed.Id()));  // frees e
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
    list_.erase(list_.begin() + static_cast<std::ptrdiff_t>(index));
}

void ZombieField::clear() {
    // Listeners come off while the entries still exist; otherwise a live transform would report to
    // a freed one.
    for (Entry* e : entries_) {
        if (e->Live()) e->Trans->RemoveListener(e);
    }
    list_.clear();
    entries_.clear();
    byObject_.clear();
    grid_.Clear();
}

std::vector<Zombie*> ZombieField::Within(Vec3 p, float reach) const {
    std::vector<const Entry*> found;
    grid_.ForEachNear(p.XY(), reach, [&](Vec2 at, const Tag& t) {
        // A zombie exactly at reach counts, unlike in FirstCloserThan, which needs a smaller
        // distance.
        if (!(Distance2D(p, Flat(at)) > reach) && t.Owner->Live()) found.push_back(t.Owner);
    });
    // The grid does not promise list order, so sorting by sequence restores it.
    std::sort(found.begin(), found.end(), [](const Entry* a, const Entry* b) { return a->Sequence < b->Sequence; });
    std::vector<Zombie*> zombies;
    for (const Entry* e : found) zombies.push_back(e->Raw);
    return zombies;
}

}  // namespace hd
