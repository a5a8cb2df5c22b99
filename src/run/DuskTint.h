// The light of the run: plain daylight at the start, then late afternoon, sunset, twilight and
// dusk over the first minutes survived. The ground's tiles and what lies on the ground are swapped
// for their own relit copies at each step (DuskSprite), which costs nothing to draw (a tint or an
// overlay over the whole screen would); for a second after each step the copies of the light
// before are drawn over them as well, fading out, so the light falls instead of jumping. The
// characters and coins keep their colours and stand out the more as the light falls.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/scene/Ref.h"

namespace hd {

class DuskSprite;
class PlayerMovementNew;

class DuskTint : public ComponentBase<DuskTint> {
public:
    // Survival seconds at which the last step, full dusk, is reached; the steps are even.
    static constexpr float DuskSeconds = 180;
    // How long one light fades into the next, in seconds of the game clock.
    static constexpr float FadeSeconds = 1;
    // The run's light, which the field's sprites join.
    static Ref<DuskTint> Current;

    Ref<PlayerMovementNew> Run;
    // How many lights the run goes through, daylight first: the ground's, whose relit copies all
    // the field's sprites follow.
    int Steps = 0;

    void Created() override;
    void FrameUpdate() override;

    // The step in force: the run's time's while it runs, the last one's while it is paused or over.
    int Shown() const { return shown_; }
    // A sprite on the field, shown in the step in force and in every later one.
    void Join(DuskSprite& sprite);

    // Which of `steps` lights (daylight being 0) holds after `survived` seconds.
    static int Step(float survived, int steps);

private:
    void FadeTo(int step);
    void Fade();

    int shown_ = 0;
    // Game-clock second the fade under way began; negative when none is.
    float fadeStart_ = -1;
    // The field's sprites; the gone ones are dropped whenever the list has doubled.
    std::vector<Ref<DuskSprite>> field_;
    std::size_t pruneAt_ = 0;
};

}  // namespace hd
