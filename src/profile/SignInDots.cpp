// A dot every 0.5 s; after three the three appended dots are removed again.
#include "profile/SignInDots.h"

#include "platform/ui/Text.h"

namespace hd {

void SignInDots::BeforeFirstFrame() { NextDot = static_cast<float>(Clock::Now()) + 0.5f; }

void SignInDots::FrameUpdate() {
    float now = static_cast<float>(Clock::Now());
    if (now < NextDot || !OwnText) return;
    NextDot = now + 0.5f;
    std::string text = OwnText->Value();
    if (Dots == 3) {
        text.erase(text.size() >= 3 ? text.size() - 3 : 0);
        Dots = 0;
    } else {
        text += ".";
        ++Dots;
    }
    OwnText->SetText(text);
}

}  // namespace hd
