// Shrinks by 100 scale units per second onto the character; gone below 0.
#include "pickups/MagnetSprite.h"

#include "platform/scene/World.h"
#include "run/PlayerMovementNew.h"

namespace hd {

void MagnetSprite::FrameUpdate() {
    PlayerMovementNew& run = *PlayerMovementNew::PlayerVar;
    OwnTrans->SetPosition(run.VarTransform->Position());
    run.TempFloat = OwnTrans->LocalScale().x - 100 * Clock::FrameTime();
    if (run.TempFloat < 0) {
        World::Current().Destroy(Object());
        return;
    }
    OwnTrans->SetLocalScale(run.TempFloat);
}

}  // namespace hd
