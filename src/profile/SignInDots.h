// Trailing dots on the signing-in label while the start-up waits for the game services.
#pragma once

#include "platform/scene/Ref.h"

namespace hd {

class Text;

class SignInDots : public ComponentBase<SignInDots> {
public:
    Ref<Text> OwnText;
    int32_t Dots = 0;

    void BeforeFirstFrame() override;
    void FrameUpdate() override;

private:
    float NextDot = 0;
};

}  // namespace hd
