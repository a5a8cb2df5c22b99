// What is left of a zombie the shield destroyed: its last sprite, shrinking away.
#pragma once

#include "platform/scene/Ref.h"

namespace hd {

class SpriteRenderer;

class ShieldZomSprite : public ComponentBase<ShieldZomSprite> {
public:
    Ref<Transform> OwnTrans;
    Ref<SpriteRenderer> OwnSprite;
    TemplateRef ShieldHitSprite = nullptr;

    void FrameUpdate() override;
};

}  // namespace hd
