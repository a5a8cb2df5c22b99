// The glow pulses slowly so that a full bar catches the eye without a second colour cue. An empty
// bar answers once per hold: when a press finds it empty, or when a held use runs it dry; a
// press during a flash starts the flash over.
#include "run/AbilityButtonLook.h"

#include <cmath>
#include <numbers>

#include "platform/audio/AudioSource.h"
#include "platform/ui/Image.h"
#include "profile/SaveAndLoad.h"
#include "run/PlayerMovementNew.h"

namespace hd {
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
    StartSequence(FlashEmpty());
}

Sequence AbilityButtonLook::FlashEmpty() {
    constexpr float Length = EmptyBlinkSeconds * EmptyBlinks;
    const int flash = ++flashes_;
    if (!EmptyFlash) co_return;
    EmptyFlash->Object().SetActive(true);
    for (float t = 0; t < Length; t += Clock::FrameTime()) {
        if (flash != flashes_) co_return;
        // Full at once, then flashes that die away.
        float wave = std::cos(std::numbers::pi_v<float> * t / EmptyBlinkSeconds);
        EmptyFlash->Colour.a = wave * wave * (1 - t / Length);
        co_await NextFrame{};
    }
    EmptyFlash->Object().SetActive(false);
}

}  // namespace hd
