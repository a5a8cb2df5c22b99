// Shrinks at 2.5 per second; with the chaining upgrade it strikes zombies near it too.
#include "enemies/ShieldZomSprite.h"

#include "enemies/Shield.h"
#include "platform/scene/World.h"
#include "run/PlayerMovementNew.h"

namespace hd {

void ShieldZomSprite::FrameUpdate() {
    PlayerMovementNew& run = *PlayerMovementNew::PlayerVar;
    run.TempFloat = OwnTrans->LocalScale().x - 2.5f * Clock::FrameTime();
    if (run.TempFloat <= 0) {
        World::Current().Destroy(Object());
        return;
    }
    float s = run.TempFloat;
    OwnTrans->SetLocalScale(s);
    if (run.HasUpgrade(UpgradeSlot::ShieldChain))
        Shield::StrikeZombies(OwnTrans->Position(), 0.85f * s, ShieldHitSprite);
}

}  // namespace hd
