// The ability effects: after-images and rings end exactly at their bounds, and the run clones
// them at their intervals at the character's placement.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/run/QuietRun.h"
#include "pickups/MagnetSprite.h"
#include "pickups/SprintSprite.h"
#include "pickups/TimepauseSprite.h"
#include "platform/render/Animator.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/UiBuild.h"

namespace hd {
namespace {

// A power of two: the fades and growths below land exactly on their bounds.
constexpr double Step = 1.0 / 64;

TEST(EffectsTest, AfterImageKeepsItsMomentAndGoesInTheFrameItsAlphaReachesZero) {
    // 3.5 per second is 0.0546875 a frame. An image starting at that alpha reaches exactly zero
    // and goes; one starting at twice that is left with exactly one step.
    const float fade = 3.5f * static_cast<float>(Step);
    for (float alpha : {fade, 2 * fade}) {
        QuietRun q(0, {}, Step);
        // With the animator running, the walk sprite set on the next line could be replaced during
        // the frame.
        q.run->OwnAnim->SetEnabled(false);
        q.run->OwnSprite->SetSprite(SpriteNamed("player_05_walk_2"));
        // Cloned at its own placement before the character is moved and turned, so an image that
        // followed the character would show in the position and rotation checks.
        SceneObject& image = q.t.world.Clone(*q.run->SprintSprite, {0, 0, 0}, 30);
        image.Get<SprintSprite>()->OwnSprite->Tint.a = alpha;
        Ref<SceneObject> ref(image);
        q.run->VarTransform->SetPosition({1, 2, 0});
        q.run->VarTransform->SetRotation(-45);
        q.t.Frames(1);
        EXPECT_EQ(!ref, alpha == fade) << alpha;
        // The first alpha ends here, as there is no image left to look at.
        if (!ref) continue;
        SpriteRenderer& sprite = *ref->Get<SprintSprite>()->OwnSprite;
        EXPECT_EQ(sprite.Tint, (Color{1, 1, 1, fade}));
        EXPECT_EQ(sprite.Sprite, SpriteNamed("player_05_walk_2"));
        EXPECT_EQ(ref->Trans().Position(), (Vec3{0, 0, 0})) << "it does not follow the character";
        EXPECT_EQ(ref->Trans().Rotation(), 30);
    }
}

// A ring is named by a pointer to the run's template member, so one test body covers both the
// growing and the shrinking ring.
struct RingCase {
    TemplateRef PlayerMovementNew::*ring;
    float start;
    bool survives;
    float scale;  // after the frame, when it survives
};

class RingTest : public ::testing::TestWithParam<RingCase> {};

TEST_P(RingTest, FollowsTheCharacterAndGoesOncePastItsBound) {
    const RingCase& c = GetParam();
    QuietRun q(0, {}, Step);
    // The parentheses are needed: a leading * binds tighter than ->* and would dereference the run
    // instead of the template reference.
    SceneObject& ring = q.t.world.Clone(*(q.run->*c.ring), {0, 0, 0}, 0);
    // Replaces the template's scale, so that a single frame brings the ring to its bound or just
    // past it.
    ring.Trans().SetLocalScale(c.start);
    Ref<SceneObject> ref(ring);
    q.run->VarTransform->SetPosition({1, 2, 0});
    q.t.Frames(1);
    // The time pause ring grows: 73.4375 + 1.5625 is exactly 75 and stays, 73.5 ends at 75.0625
    // and goes. The magnet ring shrinks: 1.5625 ends at exactly 0 and stays, 1.5 ends at -0.0625
    // and goes. Resting on the bound is not yet past it.
    ASSERT_EQ(static_cast<bool>(ref), c.survives) << c.start;
    if (!c.survives) return;
    EXPECT_EQ(ref->Trans().LocalScale().x, c.scale);
    EXPECT_EQ(ref->Trans().Position(), (Vec3{1, 2, 0}));
    // A survivor rests exactly on its bound, so one more step, to 76.5625 or -1.5625, must end it.
    q.t.Frames(1);
    EXPECT_FALSE(ref) << "the next step passes the bound";
}

// 100 per second is 1.5625 per frame.
INSTANTIATE_TEST_SUITE_P(Cases, RingTest,
                         ::testing::Values(RingCase{&PlayerMovementNew::TimepauseSprite, 73.4375f, true, 75},
                                           RingCase{&PlayerMovementNew::TimepauseSprite, 73.5f, false, 0},
                                           RingCase{&PlayerMovementNew::MagnetSprite, 1.5625f, true, 0},
                                           RingCase{&PlayerMovementNew::MagnetSprite, 1.5f, false, 0}));

struct IntervalCase {
    int kind;
    double interval;
};

class IntervalTest : public ::testing::TestWithParam<IntervalCase> {};

TEST_P(IntervalTest, ClonesAtTheCharacterEveryInterval) {
    const IntervalCase& c = GetParam();
    QuietRun q(c.kind);
    // Gathers all three kinds of effect, so a clone of the wrong kind would be timed too and upset
    // the intervals.
    auto live = [&]() -> std::vector<SceneObject*> {
        std::vector<SceneObject*> found;
        // A generic lambda, because the three lists hold different component types.
        auto add = [&](auto effects) {
            for (auto* e : effects) found.push_back(&e->Object());
        };
        add(q.Live<SprintSprite>());
        add(q.Live<TimepauseSprite>());
        add(q.Live<MagnetSprite>());
        return found;
    };
    q.run->AbilityPower = 10;
    q.Hold(true);
    std::vector<ObjectId> seen;
    std::vector<double> times;
    double firstFrame = 0;
    for (int frame = 0; frame < 90; ++frame) {
        // The character turns and moves before every frame, so a clone placed from an earlier
        // frame's placement would not match.
        q.run->VarTransform->SetRotation(static_cast<float>(frame * 7));
        q.run->VarTransform->SetPosition({0.01f * static_cast<float>(frame), 0, 0});
        q.t.Frames(1);
        if (frame == 0) firstFrame = Clock::Now();
        for (SceneObject* o : live()) {
            // Old clones stay alive for several frames; going by id, each is checked and timed
            // only in the frame where it first appears.
            if (std::find(seen.begin(), seen.end(), o->Id()) != seen.end()) continue;
            seen.push_back(o->Id());
            times.push_back(Clock::Now());
            EXPECT_EQ(o->Trans().Position(), q.Pos()) << "frame " << frame;
            // Rotation is compared for the after-image alone; for the rings only the position is.
            if (c.kind == AbilityKind::Sprint) {
                EXPECT_EQ(o->Trans().Rotation(), q.run->VarTransform->Rotation()) << "frame " << frame;
            }
        }
    }
    ASSERT_GE(times.size(), 5u);
    EXPECT_EQ(times.front(), firstFrame) << "the first comes at once";
    for (std::size_t i = 1; i < times.size(); ++i) {
        double gap = times[i] - times[i - 1];
        EXPECT_GT(gap, c.interval - 1e-5) << i;
        // A clone can only appear on a frame, so it may come up to one frame after its interval
        // has run out, but not before it.
        EXPECT_LT(gap, c.interval + TestWorld::FrameTime + 1e-5) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, IntervalTest,
                         ::testing::Values(IntervalCase{AbilityKind::Sprint, 0.1},
                                           IntervalCase{AbilityKind::Timepause, 0.25},
                                           IntervalCase{AbilityKind::Magnet, 0.25}));

}  // namespace
}  // namespace hd
