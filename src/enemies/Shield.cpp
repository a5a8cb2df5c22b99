// Bubble growth and the shared strike that both the bubble and chaining hit sprites use.
#include "enemies/Shield.h"

#include <algorithm>

#include "enemies/ShieldZomSprite.h"
#include "enemies/Zombie.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/World.h"
#include "run/PlayerMovementNew.h"

namespace hd {

void Shield::BeforeFirstFrame() { StartSequence(ExpandShield()); }

Sequence Shield::ExpandShield() {
    bool bigger = PlayerMovementNew::PlayerVar->HasUpgrade(12);
    float rate = bigger ? 30.0f : 20.0f;
    float limit = bigger ? 7.5f : 5.0f;
    while (OwnTrans->LocalScale().x <= limit) {
        PlayerMovementNew::PlayerVar->TempFloat = OwnTrans->LocalScale().x + rate * Clock::FrameTime();
        OwnTrans->SetLocalScale(PlayerMovementNew::PlayerVar->TempFloat);
        co_await NextFrame{};
    }
}

void Shield::FrameUpdate() {
    PlayerMovementNew& run = *PlayerMovementNew::PlayerVar;
    OwnTrans->SetPosition(run.VarTransform->Position());
    StrikeZombies(OwnTrans->Position(), 0.09f * OwnTrans->LocalScale().x, ShieldHitSprite);
}

void Shield::StrikeZombies(Vec3 centre, float reach, TemplateRef hitSprite) {
    std::vector<Ref<Zombie>>& list = PlayerMovementNew::PlayerVar->ZombieList;
    World& world = World::Current();
    for (std::size_t i = 0; i < list.size();) {
        Zombie* z = list[i].Get();
        if (!z || Distance2D(centre, z->VarTransform->Position()) > reach) {
            ++i;
            continue;
        }
        if (hitSprite) {
            SceneObject& hit = world.Clone(*hitSprite, z->VarTransform->Position(), z->VarTransform->Rotation());
            ShieldZomSprite* sprite = hit.Get<ShieldZomSprite>();
            if (sprite && sprite->OwnSprite && z->OwnSprite) sprite->OwnSprite->SetSprite(z->OwnSprite->Sprite);
        }
        if (z->VarGO) world.Destroy(*z->VarGO);
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

}  // namespace hd
