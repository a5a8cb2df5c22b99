// Swaps only when the step changes: the check is all that most frames cost.
#include "run/DuskSprite.h"

#include <algorithm>

#include "platform/render/SpriteRenderer.h"
#include "run/DuskTint.h"

namespace hd {

void DuskSprite::Created() { Follow(); }

void DuskSprite::FrameUpdate() { Follow(); }

void DuskSprite::Follow() {
    const DuskTint* light = DuskTint::Current.Get();
    if (!light || light->Shown() == shown_ || !OwnSprite || Lights.empty()) return;
    shown_ = light->Shown();
    const Sprite* lit = Lights[static_cast<std::size_t>(std::min<int>(shown_, static_cast<int>(Lights.size()) - 1))];
    if (lit) OwnSprite->SetSprite(lit);
}

}  // namespace hd
