// The glow pulses slowly so that a full bar catches the eye without a second colour cue. An empty
// bar answers once per hold: when a press finds it empty, or when a held use runs it dry.
#include "run/AbilityButtonLook.h"

#include <cmath>
#include <numbers>

#include "platform/audio/AudioSource.h"
#include "platform/ui/Image.h"
#include "profile/SaveAndLoad.h"
#include "run/PlayerMovementNew.h"

namespace hd {
namespace {

Color Mix(Color a, Color b, float k) {
    return {a.r + (b.r - a.r) * k, a.g + (b.g - a.g) * k, a.b + (b.b - a.b) * k, a.a + (b.a - a.a) * k};
}

}  // namespace

void AbilityButtonLook::FrameUpdate() {
    PlayerMovementNew* run = PlayerMovementNew::PlayerVar.Get();
    if (!run) return;
    if (Face) Face->Sprite = run->UsingAbility ? Pressed : Normal;
    bool emptyHeld = run->Running() && run->TouchingAbility && !run->UsingAbility &&
                     run->AbilityPower <= PlayerMovementNew::EmptyCharge;
    if (emptyHeld && !emptyHeld_) AnswerEmpty(*run);
    emptyHeld_ = emptyHeld;
    if (!Glow) return;
    bool full = run->AbilityPower >= 10;
    Glow->SetActive(full);
    if (Image* glow = full ? Glow->Get<Image>() : nullptr) {
        glow->Colour.a = 0.65f + 0.35f * std::sin(static_cast<float>(Clock::Now()) * 5.0f);
    }
}

void AbilityButtonLook::AnswerEmpty(const PlayerMovementNew& run) {
    if (SaveAndLoad::SaL->PlaySound && run.SoundEffects && EmptySound) run.SoundEffects->PlayOneShot(EmptySound);
    StartSequence(BlinkFrame());
}

Sequence AbilityButtonLook::BlinkFrame() {
    constexpr float Length = EmptyBlinkSeconds * EmptyBlinks;
    constexpr Color Plain{1, 1, 1, 1};
    for (float t = 0; t < Length && BarFrame; t += Clock::FrameTime()) {
        // Red at once, then blinks that die away to the plain frame.
        float wave = std::cos(std::numbers::pi_v<float> * t / EmptyBlinkSeconds);
        float k = wave * wave * (1 - t / Length);
        BarFrame->Colour = Mix(Plain, EmptyBlink, k);
        co_await NextFrame{};
    }
    if (BarFrame) BarFrame->Colour = Plain;
}

}  // namespace hd
