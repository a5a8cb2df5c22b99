// A sprite of the field (a ground tile, an obstacle, a decoration, a detail) that takes the run's
// light: its own relit copy at each step of the dusk, drawn at daylight's cost. While the light
// changes, the copy of the light before is drawn over it and fades out.
#pragma once

#include <vector>

#include "platform/scene/Ref.h"

namespace hd {

struct Sprite;
class SpriteRenderer;

class DuskSprite : public ComponentBase<DuskSprite> {
public:
    Ref<SpriteRenderer> OwnSprite;
    // Disabled but for the fade, drawn on top of OwnSprite.
    Ref<SpriteRenderer> Fading;
    // Daylight first, dusk last, step for step with the run's light.
    std::vector<const Sprite*> Lights;

    // Joins the run's light, so that nothing made at dusk shows daylight even for a frame.
    void Created() override;
    // The step's light at once.
    void Show(int step);
    // The step's light under the light shown until now, which SetFade then fades out.
    void FadeTo(int step);
    // How much of the light before still shows, 1 to 0; at 0 the fade is over.
    void SetFade(float share);
};

}  // namespace hd
