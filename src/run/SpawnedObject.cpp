// Detail dressing and distance removal of spawned obstacles.
#include "run/SpawnedObject.h"

#include <algorithm>

#include "platform/random/Random.h"
#include "platform/scene/World.h"
#include "run/PlayerMovementNew.h"

namespace hd {

// Gives an obstacle at most one random detail as a child, and destroys the obstacle once it is
// DespawnRange or more from the character.
void SpawnedObject::BeforeFirstFrame() {
    // With three options k runs from -1 to 2, and -1 leaves the obstacle bare.
    int k = Random::Range(-1, static_cast<int>(DetailOptions.size()));
    if (k < 0 || !OwnTrans) return;
    const Template& detail = *DetailOptions[static_cast<std::size_t>(k)];
    SceneObject& clone = World::Current().Clone(detail, OwnTrans->Position(), OwnTrans->Rotation());
    clone.Trans().SetParent(OwnTrans.Get(), true);
}

void SpawnedObject::FrameUpdate() {
    PlayerMovementNew* run = PlayerMovementNew::PlayerVar.Get();
    if (!run || !run->VarTransform) return;
    if (Distance2D(Trans().Position(), run->VarTransform->Position()) < PlayerMovementNew::DespawnRange) return;
    // Decoration was never listed, so nothing is erased for it.
    std::erase_if(run->SpawnedObjectsList, [this](const Ref<SpawnedObject>& o) { return o.Is(this); });
    World::Current().Destroy(Object());
}

}  // namespace hd
