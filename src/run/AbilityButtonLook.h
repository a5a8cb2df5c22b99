// The ability button's feedback: pressed while the ability is in use, glowing when the bar is full,
// and an answer to a press on an empty bar: the bar flashes red, and a dull knock where sound is on.
#pragma once

#include "platform/scene/Ref.h"

namespace hd {

struct AudioClip;
struct Sprite;
class Image;
class PlayerMovementNew;

class AbilityButtonLook : public ComponentBase<AbilityButtonLook> {
public:
    // Two flashes of the empty bar, each this long.
    static constexpr float EmptyBlinkSeconds = 0.2f;
    static constexpr int EmptyBlinks = 2;

    Ref<Image> Face;
    Ref<SceneObject> Glow;
    // The whole bar, red, shown only while it flashes.
    Ref<Image> EmptyFlash;
    const Sprite* Normal = nullptr;
    const Sprite* Pressed = nullptr;
    const AudioClip* EmptySound = nullptr;

    void FrameUpdate() override;

private:
    void AnswerEmpty(const PlayerMovementNew& run);
    Sequence FlashEmpty();

    bool emptyHeld_ = false;
    // Counts the flashes begun: a newer one takes the bar from an older one still under way.
    int flashes_ = 0;
};

}  // namespace hd
