// Slot table behind ObjectId.
#include "platform/scene/ObjectId.h"

#include <cassert>
#include <vector>

namespace hd {
namespace {

struct Slot {
    SceneObject* object = nullptr;
    uint32_t generation = 1;
};

struct Table {
    std::vector<Slot> slots{Slot{}};
    std::vector<uint32_t> free;
    std::size_t live = 0;
};

Table& Slots() {
    static Table table;
    return table;
}

}  // namespace

ObjectId ObjectRegistry::Add(SceneObject* object) {
    Table& t = Slots();
    uint32_t index;
    if (!t.free.empty()) {
        index = t.free.back();
        t.free.pop_back();
    } else {
        index = static_cast<uint32_t>(t.slots.size());
        t.slots.push_back(Slot{});
    }
    t.slots[index].object = object;
    ++t.live;
    return {index, t.slots[index].generation};
}

void ObjectRegistry::Remove(ObjectId id) {
    Table& t = Slots();
    assert(Find(id) && "removing an object id that is not live");
    Slot& slot = t.slots[id.index];
    slot.object = nullptr;
    ++slot.generation;
    t.free.push_back(id.index);
    --t.live;
}

SceneObject* ObjectRegistry::Find(ObjectId id) {
    const Table& t = Slots();
    if (id.index == 0 || id.index >= t.slots.size()) return nullptr;
    const Slot& slot = t.slots[id.index];
    return slot.generation == id.generation ? slot.object : nullptr;
}

std::size_t ObjectRegistry::LiveCount() { return Slots().live; }

}  // namespace hd
