// Grows by 100 scale units per second around the character; gone past 75.
#include "pickups/TimepauseSprite.h"

#include "platform/scene/World.h"
#include "run/PlayerMovementNew.h"

namespace hd {

void TimepauseSprite::FrameUpdate() {
    PlayerMovementNew& run = *PlayerMovementNew::PlayerVar;
    OwnTrans->SetPosition(run.VarTransform->Position());
    run.TempFloat = OwnTrans->LocalScale().x + 100 * Clock::FrameTime();
    if (run.TempFloat > 75) {
        World::Current().Destroy(Object());
        return;
    }
    OwnTrans->SetLocalScale(run.TempFloat);
}

}  // namespace hd
