// The light follows the run's clock, so a revived life keeps the light it died in.
#include "run/DuskTint.h"

#include <algorithm>

#include "platform/render/SpriteRenderer.h"
#include "run/PlayerMovementNew.h"

namespace hd {

Ref<DuskTint> DuskTint::Current;

int DuskTint::Step(float survived, int steps) {
    if (steps < 2) return 0;
    int last = steps - 1;
    return std::clamp(static_cast<int>(survived / DuskSeconds * static_cast<float>(last)), 0, last);
}

void DuskTint::Created() { Current = Ref<DuskTint>(this); }

void DuskTint::FrameUpdate() {
    if (!Run || !Run->Running() || Lights.empty()) return;
    shown_ = Step(Run->SurvivalTime(), static_cast<int>(Lights.size()));
    const Sprite* light = Lights[static_cast<std::size_t>(shown_)];
    if (!light) return;
    for (const Ref<SpriteRenderer>& ground : Ground) {
        if (ground) ground->SetSprite(light);
    }
}

}  // namespace hd
