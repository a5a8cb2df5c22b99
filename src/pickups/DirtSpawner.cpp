// One particle per frame at most; each drifts a fixed step per frame, then fades after 0.3 s.
#include "pickups/DirtSpawner.h"

#include <algorithm>

#include "platform/random/Random.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/World.h"
#include "run/PlayerMovementNew.h"

namespace hd {

// Nudges the player's art upwards once, then leaves a trail of dirt while the player walks.
// FrameUpdate checks the time and the player's state, clones a particle at one of two points, and
// hands it to its own UpdateDirtObject sequence, which drifts, fades and destroys it over later
// frames.
void DirtSpawner::BeforeFirstFrame() {
    PlayerMovementNew* run = PlayerMovementNew::PlayerVar.Get();
    Transform* art = run && run->VarTransform ? run->VarTransform->Find("Player Art") : nullptr;
    if (art) art->Translate({0, 0.17f, 0});
}

void DirtSpawner::FrameUpdate() {
    float now = static_cast<float>(Clock::Now());
    if (NextDirt > now) return;
    PlayerMovementNew* run = PlayerMovementNew::PlayerVar.Get();
    if (!run || !run->Walking || run->Paused || run->Dying) return;
    // At 60 frames per second a frame lasts about 16.7 ms, so each one may spawn; at 120, about
    // every second one does.
    NextDirt = now + 0.015f;
    Transform* at = (SpawnSide ? DirtSpawn1 : DirtSpawn2).Get();
    if (!at || !DirtObject) return;
    SceneObject& clone = World::Current().Clone(*DirtObject, at->Position(), Random::Range(-180.0f, 180.0f));
    float x = Random::Range(-0.04f, 0.04f);
    float y = Random::Range(-0.04f, 0.04f);
    clone.Trans().Translate({x, y, 0});
    SpawnSide = !SpawnSide;
    StartSequence(UpdateDirtObject(Ref<SceneObject>(clone)));
}

Sequence DirtSpawner::UpdateDirtObject(Ref<SceneObject> SpawnedDirt) {
    float StartFadeTime = static_cast<float>(Clock::Now()) + 0.3f;
    float dx = Random::Range(-DirtSpeed, DirtSpeed);
    float dy = Random::Range(-DirtSpeed, DirtSpeed);
    Vec3 MovingDirection{dx, dy, 0};
    SpriteRenderer* renderer = SpawnedDirt->Get<SpriteRenderer>();
    if (renderer && !DirtSprites.empty()) {
        renderer->SetSprite(DirtSprites[static_cast<std::size_t>(Random::Range(0, static_cast<int>(DirtSprites.size())))]);
    }
    // A clone with no renderer, or one already transparent, skips the loop and is destroyed at
    // once.
    while (renderer && renderer->Tint.a > 0.0001f) {
        co_await NextFrame{};
        // The object may be destroyed during the wait, so the reference is tested again before
        // each use.
        if (!SpawnedDirt) co_return;
        SpawnedDirt->Trans().Translate(MovingDirection);
        if (StartFadeTime < static_cast<float>(Clock::Now())) {
            // From alpha 1, the default DirtFade of 2 takes 0.5 s to reach 0, a life of about 0.8
            // s with the delay.
            float alpha = std::max(0.0f, renderer->Tint.a - DirtFade * Clock::FrameTime());
            renderer->Tint = {1, 1, 1, alpha};
        }
    }
    if (SpawnedDirt) World::Current().Destroy(*SpawnedDirt);
}

}  // namespace hd
