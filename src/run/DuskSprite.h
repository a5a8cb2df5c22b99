// A sprite lying on the field (an obstacle, a decoration, a detail) that takes the run's light
// with the ground: its own relit copy at each step of the dusk, drawn at daylight's cost.
#pragma once

#include <vector>

#include "platform/scene/Ref.h"

namespace hd {

struct Sprite;
class SpriteRenderer;

class DuskSprite : public ComponentBase<DuskSprite> {
public:
    Ref<SpriteRenderer> OwnSprite;
    // Daylight first, dusk last, step for step with the ground's.
    std::vector<const Sprite*> Lights;

    // Made in the light in force, so that nothing shows daylight for a frame at dusk.
    void Created() override;
    void FrameUpdate() override;

private:
    void Follow();

    int shown_ = 0;
};

}  // namespace hd
