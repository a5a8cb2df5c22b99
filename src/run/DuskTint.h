// The light of the run: late afternoon at the start, dusk after a few minutes survived. One
// translucent rectangle over the field, under the HUD.
#pragma once

#include "platform/scene/Ref.h"

namespace hd {

class Image;
class PlayerMovementNew;

class DuskTint : public ComponentBase<DuskTint> {
public:
    // Survival seconds at which the light is at its warmest, and at full dusk. The run starts in
    // plain daylight: no tint at all.
    static constexpr float AfternoonSeconds = 75;
    static constexpr float DuskSeconds = 180;
    static constexpr Color Afternoon{1.0f, 0.62f, 0.28f, 0.14f};
    static constexpr Color Dusk{0.14f, 0.09f, 0.34f, 0.4f};

    Ref<PlayerMovementNew> Run;
    Ref<Image> Tint;

    void FrameUpdate() override;

    // The tint after `survived` seconds: none, then a warm glow, then deep blue, each step eased.
    static Color At(float survived);
};

}  // namespace hd
