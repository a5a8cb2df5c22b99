// No frame update of its own: the run's light swaps it at each step and drives its fade.
#include "run/DuskSprite.h"

#include <algorithm>

#include "platform/render/SpriteRenderer.h"
#include "run/DuskTint.h"

namespace hd {

void DuskSprite::Created() {
    if (DuskTint* light = DuskTint::Current.Get()) light->Join(*this);
}

void DuskSprite::Show(int step) {
    if (!OwnSprite || Lights.empty()) return;
    const Sprite* lit = Lights[static_cast<std::size_t>(std::clamp(step, 0, static_cast<int>(Lights.size()) - 1))];
    if (lit) OwnSprite->SetSprite(lit);
}

void DuskSprite::FadeTo(int step) {
    if (OwnSprite && Fading) {
        Fading->SetSprite(OwnSprite->Sprite);
        Fading->Tint = OwnSprite->Tint;
        Fading->SetEnabled(true);
    }
    Show(step);
}

// Only a sprite whose fade began: one made during the fade shows its light at once.
void DuskSprite::SetFade(float share) {
    if (!OwnSprite || !Fading || !Fading->Enabled()) return;
    if (share <= 0) {
        Fading->SetEnabled(false);
        return;
    }
    Fading->Tint.a = OwnSprite->Tint.a * std::min(share, 1.0f);
}

}  // namespace hd
