// A profile's first run (no best time yet) points at the two controls: how to move, and what
// charges the ability. Each hint fades after its control's first use or a few seconds.
#pragma once

#include "platform/scene/Ref.h"

namespace hd {

class Image;
class PlayerMovementNew;
class Text;

class FirstRunHints : public ComponentBase<FirstRunHints> {
public:
    static constexpr float MoveSeconds = 6;
    static constexpr float AbilitySeconds = 8;
    static constexpr float FadeSeconds = 0.5f;

    struct Hint {
        Ref<SceneObject> Object;
        Ref<Image> Back;
        Ref<Text> Label;
        // Game-clock second its fade began; negative while it is fully shown.
        float FadeStart = -1;
    };

    Ref<PlayerMovementNew> Run;
    Hint Move;
    Hint Ability;

    void BeforeFirstFrame() override;
    void FrameUpdate() override;

private:
    void Step(Hint& hint, bool used, float showFor);

    float shownAt_ = 0;
};

}  // namespace hd
