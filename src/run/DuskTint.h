// The light of the run: plain daylight at the start, then late afternoon, sunset, twilight and
// dusk over the first minutes survived. The ground's tiles and what lies on the ground are swapped
// for their own relit copies at each step (DuskSprite), which costs nothing to draw (a tint or an
// overlay over the whole screen would). The characters and coins keep their colours and stand out
// the more as the light falls.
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
    void Show(int step);

    int shown_ = 0;
    // The field's sprites; the gone ones are dropped whenever the list has doubled.
    std::vector<Ref<DuskSprite>> field_;
    std::size_t pruneAt_ = 0;
};

}  // namespace hd
