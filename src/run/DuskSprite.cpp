// No frame update of its own: the run's light swaps it at each step.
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

}  // namespace hd
