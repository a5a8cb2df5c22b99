// The tint follows the run's clock, so a revived life keeps the light it died in.
#include "run/DuskTint.h"

#include <algorithm>

#include "platform/render/SpriteRenderer.h"
#include "run/PlayerMovementNew.h"

namespace hd {
namespace {

Color Between(Color from, Color to, float k) {
    k = std::clamp(k, 0.0f, 1.0f);
    k = k * k * (3 - 2 * k);
    auto lerp = [k](float a, float b) { return a + (b - a) * k; };
    return {lerp(from.r, to.r), lerp(from.g, to.g), lerp(from.b, to.b), 1};
}

}  // namespace

Color DuskTint::At(float survived) {
    if (survived < AfternoonSeconds) return Between(Daylight, Afternoon, survived / AfternoonSeconds);
    return Between(Afternoon, Dusk, (survived - AfternoonSeconds) / (DuskSeconds - AfternoonSeconds));
}

void DuskTint::FrameUpdate() {
    if (!Run || !Run->Running()) return;
    Color light = At(Run->SurvivalTime());
    for (const Ref<SpriteRenderer>& ground : Ground) {
        if (ground) ground->Tint = light;
    }
}

}  // namespace hd
