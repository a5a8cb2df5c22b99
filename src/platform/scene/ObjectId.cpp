// Slot table behind ObjectId.
#include "platform/scene/ObjectId.h"

#include <cassert>

namespace hd {

ObjectId ObjectRegistry::Add(SceneObject* object) {
    Slots& t = Table();
    uint32_t index;
    if (!t.free.empty()) {
        // Remove has already raised this slot's generation, so ids from its earlier use do not
        // match the new object.
        index = t.free.back();
        t.free.pop_back();
    } else {
        t.slots.push_back(Slot{});
        // Taken after the push, so the first index is 1 and 0 stays free for the null id.
        index = static_cast<uint32_t>(t.slots.size());
    }
    Slot& slot = t.slots[index - 1];
    slot.object = object;
    ++t.live;
    return {index, slot.generation};
}

void ObjectRegistry::Remove(ObjectId id) {
    assert(Find(id) && "removing an object id that is not live");
    Slots& t = Table();
    Slot& slot = t.slots[id.index - 1];
    slot.object = nullptr;
    // Makes Find reject the old id even after Add refills the slot: {3, 1} fails once slot 3 is at
    // generation 2.
    ++slot.generation;
    t.free.push_back(id.index);
    --t.live;
}

std::size_t ObjectRegistry::LiveCount() { return Table().live; }

}  // namespace hd
