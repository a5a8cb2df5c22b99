// The moment a life ends: a flash over the screen, a burst on the character, a thud, and a
// "New best!" tag that pops onto the death panel, with a fanfare, when the run beat the best time
// the profile held at its start (a first run's best is its own); after a revive, a note on what
// the red brackets of the second death's lines hold.
#pragma once

#include "platform/scene/Ref.h"

namespace hd {

struct AudioClip;
class Image;
class PlayerMovementNew;
class SpriteRenderer;
class Text;

class DeathFeedback : public ComponentBase<DeathFeedback> {
public:
    static constexpr float FlashSeconds = 0.25f;
    static constexpr float FlashAlpha = 0.7f;
    static constexpr float ImpactSeconds = 0.4f;
    // The tag waits for the flash to clear, then drops into place from above, overshooting a
    // little, as it fades in.
    static constexpr float NewBestDelay = 0.3f;
    static constexpr float NewBestPopSeconds = 0.35f;
    static constexpr float NewBestDrop = 60;  // canvas units

    Ref<PlayerMovementNew> Run;
    Ref<Image> Flash;
    Ref<SpriteRenderer> Impact;
    Ref<SceneObject> NewBest;
    Ref<Image> NewBestPlate;
    Ref<Text> NewBestText;
    Ref<SceneObject> FirstLifeNote;
    const AudioClip* DeathSound = nullptr;
    const AudioClip* NewBestSound = nullptr;

    void BeforeFirstFrame() override;
    void FrameUpdate() override;

private:
    void Struck();
    Sequence Fading();
    Sequence PopNewBest();
    void PlaceNewBest(float drop, float alpha);
    void Play(const AudioClip* clip) const;

    float bestAtStart_ = 0;
    bool wasDying_ = false;
    Vec3 newBestAt_;
};

}  // namespace hd
