// The tint follows the run's clock, so a revived life keeps the light it died in.
#include "run/DuskTint.h"

#include <algorithm>

#include "platform/ui/Image.h"
#include "run/PlayerMovementNew.h"

namespace hd {

namespace {

Color Between(Color from, Color to, float k) {
    k = std::clamp(k, 0.0f, 1.0f);
    k = k * k * (3 - 2 * k);
    auto lerp = [k](float a, float b) { return a + (b - a) * k; };
    return {lerp(from.r, to.r), lerp(from.g, to.g), lerp(from.b, to.b), lerp(from.a, to.a)};
}

// Below this the rectangle would change no pixel, so it is not drawn at all.
constexpr float Unseen = 1.0f / 255;

}  // namespace

Color DuskTint::At(float survived) {
    if (survived < AfternoonSeconds) {
        return Between({Afternoon.r, Afternoon.g, Afternoon.b, 0}, Afternoon, survived / AfternoonSeconds);
    }
    return Between(Afternoon, Dusk, (survived - AfternoonSeconds) / (DuskSeconds - AfternoonSeconds));
}

void DuskTint::FrameUpdate() {
    if (!Run || !Tint || !Run->Running()) return;
    Tint->Colour = At(Run->SurvivalTime());
    Tint->SetEnabled(Tint->Colour.a >= Unseen);
}

}  // namespace hd
