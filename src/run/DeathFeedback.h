// The moment a life ends: a flash over the screen, a burst on the character, a thud, and a
// "New best!" line on the death panel when the run beat the time the profile held at its start;
// after a revive, a note on what the red brackets of the second death's lines hold.
#pragma once

#include "platform/scene/Ref.h"

namespace hd {

struct AudioClip;
class Image;
class PlayerMovementNew;
class SpriteRenderer;

class DeathFeedback : public ComponentBase<DeathFeedback> {
public:
    static constexpr float FlashSeconds = 0.25f;
    static constexpr float FlashAlpha = 0.7f;
    static constexpr float ImpactSeconds = 0.4f;

    Ref<PlayerMovementNew> Run;
    Ref<Image> Flash;
    Ref<SpriteRenderer> Impact;
    Ref<SceneObject> NewBest;
    Ref<SceneObject> FirstLifeNote;
    const AudioClip* DeathSound = nullptr;

    void BeforeFirstFrame() override;
    void FrameUpdate() override;

private:
    void Struck();
    Sequence Fading();

    float bestAtStart_ = 0;
    bool wasDying_ = false;
};

}  // namespace hd
