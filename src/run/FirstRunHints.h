// A profile's first run (no best time yet) points at the two controls: how to move, and how the
// ability is charged and used in the steering mode in force. Each hint fades after its control's
// first use or a few seconds shown; both hide while the pause or death panel is up.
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
        // Seconds shown so far, and into its fade (negative until the fade begins).
        float Shown = 0;
        float Fading = -1;
        bool Done = false;
    };

    Ref<PlayerMovementNew> Run;
    Hint Move;
    Hint Ability;

    void BeforeFirstFrame() override;
    void FrameUpdate() override;

private:
    void Step(Hint& hint, bool used, float showFor, bool covered);
};

}  // namespace hd
