// The ability button's feedback: pressed while the ability is in use, glowing when the bar is full,
// and an answer to a press on an empty bar: its frame blinks, and a dull knock where sound is on.
#pragma once

#include "platform/scene/Ref.h"

namespace hd {

struct AudioClip;
struct Sprite;
class Image;
class PlayerMovementNew;

class AbilityButtonLook : public ComponentBase<AbilityButtonLook> {
public:
    // Two blinks of the frame, each this long.
    static constexpr float EmptyBlinkSeconds = 0.2f;
    static constexpr int EmptyBlinks = 2;
    static constexpr Color EmptyBlink{1, 0.3f, 0.25f, 1};

    Ref<Image> Face;
    Ref<SceneObject> Glow;
    Ref<Image> BarFrame;
    const Sprite* Normal = nullptr;
    const Sprite* Pressed = nullptr;
    const AudioClip* EmptySound = nullptr;

    void FrameUpdate() override;

private:
    void AnswerEmpty(const PlayerMovementNew& run);
    Sequence BlinkFrame();

    bool emptyHeld_ = false;
};

}  // namespace hd
