// Watches the run for the frame its life ends; draws and sounds only, the run's state is left alone.
#include "run/DeathFeedback.h"

#include <algorithm>

#include "platform/audio/AudioSource.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/Image.h"
#include "profile/SaveAndLoad.h"
#include "run/PlayerMovementNew.h"

namespace hd {

void DeathFeedback::BeforeFirstFrame() {
    bestAtStart_ = SaveAndLoad::SaL->BestTime;
    if (Flash) Flash->Object().SetActive(false);
    if (Impact) Impact->Object().SetActive(false);
    if (NewBest) NewBest->SetActive(false);
    if (FirstLifeNote) FirstLifeNote->SetActive(false);
}

void DeathFeedback::FrameUpdate() {
    if (!Run) return;
    bool dying = Run->Dying;
    if (dying && !wasDying_) Struck();
    wasDying_ = dying;
}

void DeathFeedback::Struck() {
    // The death has already raised the profile's best if the run beat it. A first run has no
    // time to beat: its best is simply its own.
    if (NewBest) NewBest->SetActive(bestAtStart_ > 0 && SaveAndLoad::SaL->BestTime > bestAtStart_);
    if (FirstLifeNote) FirstLifeNote->SetActive(Run->Revived);
    if (SaveAndLoad::SaL->PlaySound && Run->SoundEffects && DeathSound) Run->SoundEffects->PlayOneShot(DeathSound);
    StartSequence(Fading());
}

Sequence DeathFeedback::Fading() {
    constexpr float ImpactStartScale = 0.6f, ImpactGrowth = 0.7f;
    if (Flash) Flash->Object().SetActive(true);
    if (Impact) Impact->Object().SetActive(true);
    for (float t = 0; t < std::max(FlashSeconds, ImpactSeconds); t += Clock::FrameTime()) {
        if (Flash) Flash->Colour.a = FlashAlpha * std::max(0.0f, 1 - t / FlashSeconds);
        if (Impact) {
            float k = std::min(1.0f, t / ImpactSeconds);
            Impact->Object().Trans().SetLocalScale(ImpactStartScale + ImpactGrowth * k);
            Impact->Tint.a = 1 - k * k;
        }
        co_await NextFrame{};
    }
    if (Flash) Flash->Object().SetActive(false);
    if (Impact) Impact->Object().SetActive(false);
}

}  // namespace hd
