// "Saving" with trailing dots while a cloud write is under way.
#pragma once

#include "platform/scene/Ref.h"

namespace hd {

class Text;

class SavingText : public ComponentBase<SavingText> {
public:
    Ref<Text> OwnText;
    int32_t Dots = 3;

    void Created() override;
    void FrameUpdate() override;

private:
    float NextDot = 0;
};

}  // namespace hd
