// The light follows the run's clock, so a revived life keeps the light it died in. The work is
// done at the four steps and in the second of fading after each: the sprites on the field cost
// nothing in the frames between.
#include "run/DuskTint.h"

#include <algorithm>

#include "run/DuskSprite.h"
#include "run/PlayerMovementNew.h"

namespace hd {
namespace {

// Sprites joined before the first pruning: about as many as a field holds at once.
constexpr std::size_t FirstPrune = 256;

}  // namespace

Ref<DuskTint> DuskTint::Current;

int DuskTint::Step(float survived, int steps) {
    if (steps < 2) return 0;
    int last = steps - 1;
    return std::clamp(static_cast<int>(survived / DuskSeconds * static_cast<float>(last)), 0, last);
}

void DuskTint::Created() {
    Current = Ref<DuskTint>(this);
    pruneAt_ = FirstPrune;
}

void DuskTint::FrameUpdate() {
    // A fade goes on to its end over a pause or a death.
    if (fadeStart_ >= 0) Fade();
    if (!Run || !Run->Running() || Steps < 2) return;
    int step = Step(Run->SurvivalTime(), Steps);
    if (step != shown_) FadeTo(step);
}

void DuskTint::FadeTo(int step) {
    shown_ = step;
    fadeStart_ = static_cast<float>(Clock::Now());
    for (const Ref<DuskSprite>& sprite : field_) {
        if (DuskSprite* s = sprite.Get()) s->FadeTo(step);
    }
}

void DuskTint::Fade() {
    float left = 1 - (static_cast<float>(Clock::Now()) - fadeStart_) / FadeSeconds;
    if (left <= 0) fadeStart_ = -1;
    for (const Ref<DuskSprite>& sprite : field_) {
        if (DuskSprite* s = sprite.Get()) s->SetFade(left);
    }
}

void DuskTint::Join(DuskSprite& sprite) {
    sprite.Show(shown_);
    field_.emplace_back(sprite);
    if (field_.size() < pruneAt_) return;
    std::erase_if(field_, [](const Ref<DuskSprite>& s) { return !s; });
    pruneAt_ = std::max(FirstPrune, 2 * field_.size());
}

}  // namespace hd
