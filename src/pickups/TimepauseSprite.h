// A ring that grows from the character while Timepause is in use.
#pragma once

#include "platform/scene/Ref.h"

namespace hd {

class TimepauseSprite : public ComponentBase<TimepauseSprite> {
public:
    Ref<Transform> OwnTrans;

    void FrameUpdate() override;
};

}  // namespace hd
