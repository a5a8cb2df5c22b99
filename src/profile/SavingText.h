// "Saving" with trailing dots while a cloud write is under way.
#pragma once

#include "platform/scene/Ref.h"

namespace hd {

class Text;

class SavingText : public ComponentBase<SavingText> {
public:
    Ref<Text> OwnText;
    int32_t Dots = 3;

    // Puts the scene's indicator up or takes it down; each scene's indicator registers at creation.
    static void Show(bool on);

    void Created() override;
    void FrameUpdate() override;

private:
    static Ref<SavingText> Current;
    float NextDot = 0;
};

}  // namespace hd
