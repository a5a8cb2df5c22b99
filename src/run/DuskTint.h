// The light of the run: plain daylight at the start, a warm late afternoon, then dusk after a few
// minutes survived. The ground's own sprites are tinted, which costs nothing to draw; the
// characters, coins and obstacles keep their colours and stand out the more as the light falls.
#pragma once

#include <vector>

#include "platform/scene/Ref.h"

namespace hd {

class PlayerMovementNew;
class SpriteRenderer;

class DuskTint : public ComponentBase<DuskTint> {
public:
    // Survival seconds at which the light is at its warmest, and at full dusk.
    static constexpr float AfternoonSeconds = 75;
    static constexpr float DuskSeconds = 180;
    static constexpr Color Daylight{1, 1, 1, 1};
    static constexpr Color Afternoon{1.0f, 0.9f, 0.72f, 1};
    static constexpr Color Dusk{0.5f, 0.5f, 0.78f, 1};

    Ref<PlayerMovementNew> Run;
    std::vector<Ref<SpriteRenderer>> Ground;

    void FrameUpdate() override;

    // The ground's tint after `survived` seconds, each step eased.
    static Color At(float survived);
};

}  // namespace hd
