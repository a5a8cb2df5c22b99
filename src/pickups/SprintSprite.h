// Fading after-image of the character left by Sprint.
#pragma once

#include "platform/scene/Ref.h"

namespace hd {

class SpriteRenderer;

class SprintSprite : public ComponentBase<SprintSprite> {
public:
    Ref<SpriteRenderer> OwnSprite;

    void BeforeFirstFrame() override;
    void FrameUpdate() override;
};

}  // namespace hd
