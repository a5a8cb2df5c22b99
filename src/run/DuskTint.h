// The light of the run: plain daylight at the start, then late afternoon, sunset, twilight and
// dusk over the first minutes survived. The ground's tile is swapped for a relit copy at each
// step, which costs nothing to draw (a tint or an overlay over the whole screen would); the
// characters, coins and obstacles keep their colours and stand out the more as the light falls.
#pragma once

#include <vector>

#include "platform/scene/Ref.h"

namespace hd {

struct Sprite;
class PlayerMovementNew;
class SpriteRenderer;

class DuskTint : public ComponentBase<DuskTint> {
public:
    // Survival seconds at which the last step, full dusk, is reached; the steps are even.
    static constexpr float DuskSeconds = 180;

    Ref<PlayerMovementNew> Run;
    std::vector<Ref<SpriteRenderer>> Ground;
    // Daylight first, dusk last.
    std::vector<const Sprite*> Lights;

    void FrameUpdate() override;

    // Which of `steps` lights (daylight being 0) holds after `survived` seconds.
    static int Step(float survived, int steps);
};

}  // namespace hd
