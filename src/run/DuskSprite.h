// A sprite of the field (a ground tile, an obstacle, a decoration, a detail) that takes the run's
// light: its own relit copy at each step of the dusk, drawn at daylight's cost.
#pragma once

#include <vector>

#include "platform/scene/Ref.h"

namespace hd {

struct Sprite;
class SpriteRenderer;

class DuskSprite : public ComponentBase<DuskSprite> {
public:
    Ref<SpriteRenderer> OwnSprite;
    // Daylight first, dusk last, step for step with the run's light.
    std::vector<const Sprite*> Lights;

    // Joins the run's light, so that nothing made at dusk shows daylight even for a frame.
    void Created() override;
    void Show(int step);
};

}  // namespace hd
