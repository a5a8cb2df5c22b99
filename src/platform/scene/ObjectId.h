// Generational ids of scene objects: a stale id never resolves to a reused slot.
#pragma once

#include <cstdint>

namespace hd {

class SceneObject;

struct ObjectId {
    uint32_t index = 0;  // 0 is never a live object
    uint32_t generation = 0;
    constexpr bool operator==(const ObjectId&) const = default;
    constexpr bool IsNull() const { return index == 0; }
};

// Process-wide table from ids to live objects, so that handles can be tested for validity.
class ObjectRegistry {
public:
    static ObjectId Add(SceneObject* object);
    static void Remove(ObjectId id);
    static SceneObject* Find(ObjectId id);
    static std::size_t LiveCount();
};

}  // namespace hd
