// The glow pulses slowly so that a full bar catches the eye without a second colour cue.
#include "run/AbilityButtonLook.h"

#include <cmath>

#include "platform/ui/Image.h"
#include "run/PlayerMovementNew.h"

namespace hd {

void AbilityButtonLook::FrameUpdate() {
    PlayerMovementNew* run = PlayerMovementNew::PlayerVar.Get();
    if (!run) return;
    if (Face) Face->Sprite = run->UsingAbility ? Pressed : Normal;
    if (!Glow) return;
    bool full = run->AbilityPower >= 10;
    Glow->SetActive(full);
    if (Image* glow = full ? Glow->Get<Image>() : nullptr) {
        glow->Colour.a = 0.65f + 0.35f * std::sin(static_cast<float>(Clock::Now()) * 5.0f);
    }
}

}  // namespace hd
