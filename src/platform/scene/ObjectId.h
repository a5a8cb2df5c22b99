// Generational ids of scene objects: a stale id never resolves to a reused slot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace hd {

class SceneObject;

struct ObjectId {
    uint32_t index = 0;  // 0 is never a live object
    uint32_t generation = 0;
    constexpr bool operator==(const ObjectId&) const = default;
    constexpr bool IsNull() const { return index == 0; }
};

// Process-wide table from ids to live objects, so that handles can be tested for validity.
// The look-up is inline: every dereference of a handle goes through it.
class ObjectRegistry {
public:
    static ObjectId Add(SceneObject* object);
    static void Remove(ObjectId id);
    static SceneObject* Find(ObjectId id) {
        // Index 0 wraps around to past the end.
        const std::vector<Slot>& slots = Table().slots;
        uint32_t k = id.index - 1;
        if (k >= slots.size()) return nullptr;
        const Slot& slot = slots[k];
        return slot.generation == id.generation ? slot.object : nullptr;
    }
    static std::size_t LiveCount();

private:
    struct Slot {
        SceneObject* object = nullptr;
        uint32_t generation = 1;
    };
    struct Slots {
        std::vector<Slot> slots;  // slot k holds index k + 1
        std::vector<uint32_t> free;
        std::size_t live = 0;
    };
    // Never destroyed, so objects held in statics may outlive main.
    static Slots& Table() {
        static auto* table = new Slots;
        return *table;
    }
};

}  // namespace hd
