// Bubble growth and the shared strike that both the bubble and chaining hit sprites use.
#include "enemies/Shield.h"

#include <algorithm>

#include "enemies/ShieldZomSprite.h"
#include "enemies/Zombie.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/World.h"
#include "run/PlayerMovementNew.h"

namespace hd {

// Grows the bubble, keeps it on the character and destroys the zombies it covers. Growth runs as a
// sequence, one step a frame, while FrameUpdate moves the bubble and strikes with a reach taken
// from its current scale. StrikeZombies is static, so hit sprites can use it with a centre and
// reach of their own.
void Shield::BeforeFirstFrame() { StartSequence(ExpandShield()); }

Sequence Shield::ExpandShield() {
    bool bigger = PlayerMovementNew::PlayerVar->HasUpgrade(UpgradeSlot::ShieldBigger);
    float rate = bigger ? 30.0f : 20.0f;
    float limit = bigger ? 7.5f : 5.0f;
    // The last step may pass the limit, so the final scale lies slightly above it.
    while (OwnTrans->LocalScale().x <= limit) {
        PlayerMovementNew::PlayerVar->TempFloat = OwnTrans->LocalScale().x + rate * Clock::FrameTime();
        OwnTrans->SetLocalScale(PlayerMovementNew::PlayerVar->TempFloat);
        co_await NextFrame{};
    }
}

void Shield::FrameUpdate() {
    PlayerMovementNew& run = *PlayerMovementNew::PlayerVar;
    OwnTrans->SetPosition(run.VarTransform->Position());
    // Scale 5 gives a reach of 0.45, and 7.5 gives 0.675.
    StrikeZombies(OwnTrans->Position(), 0.09f * OwnTrans->LocalScale().x, ShieldHitSprite);
}

void Shield::StrikeZombies(Vec3 centre, float reach, TemplateRef hitSprite) {
    ZombieField& list = PlayerMovementNew::PlayerVar->ZombieList;
    World& world = World::Current();
    for (Zombie* z : list.Within(centre, reach)) {
        if (hitSprite) {
            SceneObject& hit = world.Clone(*hitSprite, z->VarTransform->Position(), z->VarTransform->Rotation());
            ShieldZomSprite* sprite = hit.Get<ShieldZomSprite>();
            if (sprite && sprite->OwnSprite && z->OwnSprite) sprite->OwnSprite->SetSprite(z->OwnSprite->Sprite);
        }
        if (z->VarGO) world.Destroy(*z->VarGO);
        list.Remove(*z);
    }
}

}  // namespace hd
