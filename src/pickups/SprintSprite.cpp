// The after-image keeps the sprite and rotation of its moment and fades at 3.5 per second.
#include "pickups/SprintSprite.h"

#include "platform/render/SpriteRenderer.h"
#include "platform/scene/World.h"
#include "run/PlayerMovementNew.h"

namespace hd {

void SprintSprite::BeforeFirstFrame() {
    PlayerMovementNew* run = PlayerMovementNew::PlayerVar.Get();
    if (run && run->OwnSprite && OwnSprite) OwnSprite->SetSprite(run->OwnSprite->Sprite);
}

void SprintSprite::FrameUpdate() {
    PlayerMovementNew& run = *PlayerMovementNew::PlayerVar;
    run.TempFloat = OwnSprite->Tint.a - 3.5f * Clock::FrameTime();
    if (run.TempFloat <= 0) {
        World::Current().Destroy(Object());
        return;
    }
    OwnSprite->Tint = {1, 1, 1, run.TempFloat};
}

}  // namespace hd
