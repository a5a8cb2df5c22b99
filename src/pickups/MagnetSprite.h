// A ring that shrinks onto the character while the Magnet is in use.
#pragma once

#include "platform/scene/Ref.h"

namespace hd {

class MagnetSprite : public ComponentBase<MagnetSprite> {
public:
    Ref<Transform> OwnTrans;

    void FrameUpdate() override;
};

}  // namespace hd
