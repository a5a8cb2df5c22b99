// Watches the run for the frame its life ends; draws and sounds only, the run's state is left alone.
#include "run/DeathFeedback.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioSource.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "profile/SaveAndLoad.h"
#include "run/PlayerMovementNew.h"

namespace hd {
namespace {

// From 0 to 1 with a small overshoot past 1 on the way: the "back" ease.
float Overshoot(float t) {
    // Sets the size of the overshoot: 1.7 peaks near 1.10 at t = 0.58, and the curve still starts
    // at exactly 0 and ends at 1.
    constexpr float Back = 1.7f;
    float u = t - 1;
    return 1 + u * u * ((Back + 1) * u + Back);
}

}  // namespace

void DeathFeedback::BeforeFirstFrame() {
    // Read before the run can raise it; Struck compares against this copy, and a time that only
    // equals it is no new best.
    bestAtStart_ = SaveAndLoad::SaL->BestTime;
    if (Flash) Flash->Object().SetActive(false);
    if (Impact) Impact->Object().SetActive(false);
    if (NewBest) {
        newBestAt_ = NewBest->Trans().LocalPosition();
        NewBest->SetActive(false);
    }
    if (FirstLifeNote) FirstLifeNote->SetActive(false);
}

void DeathFeedback::FrameUpdate() {
    if (!Run) return;
    bool dying = Run->Dying;
    // Acts on the change, not the state, so one death plays once; after Dying has dropped back to
    // false, the next death plays again.
    if (dying && !wasDying_) Struck();
    wasDying_ = dying;
}

void DeathFeedback::Struck() {
    // The death has already raised the profile's best if the run beat it.
    bool newBest = SaveAndLoad::SaL->BestTime > bestAtStart_;
    // Clears a banner left up by an earlier death in this run, before PopNewBest shows it again
    // after its delay.
    if (NewBest) NewBest->SetActive(false);
    if (FirstLifeNote) FirstLifeNote->SetActive(Run->Revived);
    Play(DeathSound);
    StartSequence(Fading());
    if (newBest && NewBest) StartSequence(PopNewBest());
}

void DeathFeedback::Play(const AudioClip* clip) const {
    if (SaveAndLoad::SaL->PlaySound && Run->SoundEffects && clip) Run->SoundEffects->PlayOneShot(clip);
}

Sequence DeathFeedback::Fading() {
    constexpr float ImpactStartScale = 0.6f, ImpactGrowth = 0.7f;
    if (Flash) Flash->Object().SetActive(true);
    if (Impact) Impact->Object().SetActive(true);
    // Runs for the longer of the two effects; the clamps inside hold the shorter one at zero alpha
    // once it is over. Halfway through, the impact has scale 0.95 and alpha 0.75.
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

Sequence DeathFeedback::PopNewBest() {
    co_await WaitSeconds{NewBestDelay};
    NewBest->SetActive(true);
    Play(NewBestSound);
    for (float t = 0; t < NewBestPopSeconds; t += Clock::FrameTime()) {
        float k = t / NewBestPopSeconds;
        // The banner starts NewBestDrop away and transparent, is opaque by half time, and swings
        // about a tenth of the drop past its place before settling.
        PlaceNewBest(NewBestDrop * (1 - Overshoot(k)), std::min(1.0f, 2 * k));
        co_await NextFrame{};
    }
    // The loop ends without drawing k = 1, so the exact resting place is set here.
    PlaceNewBest(0, 1);
}

// Offsets from the stored resting place, not the current position, so repeated calls do not add
// up.
void DeathFeedback::PlaceNewBest(float drop, float alpha) {
    NewBest->Trans().SetLocalPosition({newBestAt_.x, newBestAt_.y + drop, newBestAt_.z});
    if (NewBestPlate) NewBestPlate->Colour.a = alpha;
    if (NewBestText) {
        Color c = NewBestText->Colour;
        NewBestText->SetColour({c.r, c.g, c.b, alpha});
    }
}

}  // namespace hd
