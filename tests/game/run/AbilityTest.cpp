// Ability uses: drains, the all-or-nothing achievement, Sprint's speeds, Phase's tint and its
// way out of an obstacle, and Timepause slowing or freezing the zombies.
#include <gtest/gtest.h>

#include "game/run/QuietRun.h"
#include "platform/render/Animator.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/RectTransform.h"
#include "profile/GPGSIds.h"

namespace hd {
namespace {

// One row of the drain table. The rate in perSecond already includes the effect of the upgrade
// when drainUpgrade is set.
struct DrainCase {
    int kind;
    bool drainUpgrade;
    float perSecond;
};

class DrainTest : public ::testing::TestWithParam<DrainCase> {};

TEST_P(DrainTest, DrainsAtTheKindsRate) {
    const DrainCase& c = GetParam();
    QuietRun q(c.kind, c.drainUpgrade ? std::vector<int>{UpgradeSlot::Drain(c.kind)} : std::vector<int>{});
    q.run->AbilityPower = 10;
    q.Hold(true);
    q.t.Frames(30);
    // The bar must not run dry in these frames, or the straight-line formula would no longer hold.
    // At 4 per second, the fastest rate tested, a charge of 10 lasts 2.5 seconds. The tolerance
    // absorbs rounding from thirty small subtractions.
    float expected = 10 - 30 * static_cast<float>(TestWorld::FrameTime) * c.perSecond;
    EXPECT_NEAR(q.run->AbilityPower, expected, 1e-4f);
    EXPECT_NEAR(q.run->AbiltyBarTransform->LocalScale().x, q.run->AbilityPower / 10, 1e-6f);
    EXPECT_TRUE(q.run->UsingAbility);
}

// The upgraded rows are 0.7 times the plain ones: 2.5 becomes 1.75 and 4 becomes 2.8.
INSTANTIATE_TEST_SUITE_P(
    Kinds, DrainTest,
    ::testing::Values(DrainCase{AbilityKind::Sprint, false, 2.5f}, DrainCase{AbilityKind::Phase, false, 2.5f},
                      DrainCase{AbilityKind::Timepause, false, 2.5f}, DrainCase{AbilityKind::Magnet, false, 4},
                      DrainCase{AbilityKind::Shield, false, 4}, DrainCase{AbilityKind::Sprint, true, 1.75f},
                      DrainCase{AbilityKind::Shield, true, 2.8f}));

// The charge is above zero yet too small to start a use, so holding the button must leave the
// speed and the "ability" count untouched.
TEST(AbilityTest, NoChargeNoUse) {
    QuietRun q;
    q.run->AbilityPower = 0.0001f;
    q.Hold(true);
    q.t.Frames(3);
    EXPECT_FALSE(q.run->UsingAbility);
    EXPECT_EQ(q.run->MovementSpeed, PlayerMovementNew::BaseSpeed);
    EXPECT_EQ(q.t.Count("ability"), 0u);
}

// The flags describe what disturbs the use: letting go and pressing again, or a coin arriving.
// Only the start below 10 and the second press cost the achievement.
struct AllOrNothingCase {
    const char* name;
    float start;
    bool twoPresses, coinDuringUse, unlocks;
};

class AllOrNothingTest : public ::testing::TestWithParam<AllOrNothingCase> {};

TEST_P(AllOrNothingTest, OnlyAFullBarSpentInOneUse) {
    const AllOrNothingCase& c = GetParam();
    QuietRun q;
    q.run->AbilityPower = c.start;
    q.Hold(true);
    q.t.RunFor(1);
    if (c.twoPresses) {
        q.Hold(false);
        q.t.Frames(1);
        // The first use must really be over here, otherwise the second press would merely continue
        // it and the case would test nothing.
        ASSERT_FALSE(q.run->UsingAbility);
        q.Hold(true);
    }
    // The coin is cloned at the character's own position while the bar is draining.
    if (c.coinDuringUse) q.t.world.Clone(*q.run->CoinObject, q.Pos(), 0);
    while (q.run->AbilityPower > 0) q.t.Frames(1);
    EXPECT_TRUE(q.run->UsingAbility) << "the frame that empties the bar is still in use";
    // The scale is exactly zero, so a last drain larger than what was left must not show as a
    // negative bar.
    EXPECT_EQ(q.run->AbiltyBarTransform->LocalScale().x, 0.0f);
    EXPECT_EQ(q.Unlocks(GPGSIds::achievement_all_or_nothing), 0u);
    // The use ends one frame after the bar empties, and the unlock comes with that end. Hence the
    // count is checked on both sides of this frame.
    q.t.Frames(1);
    EXPECT_FALSE(q.run->UsingAbility);
    EXPECT_EQ(q.Unlocks(GPGSIds::achievement_all_or_nothing), c.unlocks ? 1u : 0u);
}

// The lambda turns each name into part of the test's name, so the names must be unique and hold
// only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, AllOrNothingTest,
                         ::testing::Values(AllOrNothingCase{"FullBarHeldToEmpty", 10, false, false, true},
                                           AllOrNothingCase{"StartAt99", 9.9f, false, false, false},
                                           AllOrNothingCase{"TwoPresses", 10, true, false, false},
                                           AllOrNothingCase{"CoinDuringTheUse", 10, false, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AbilityTest, SprintSpeedsAndLettingGoRestoresTheSpeedBeforeTheStep) {
    for (bool faster : {false, true}) {
        QuietRun q(AbilityKind::Sprint, faster ? std::vector<int>{UpgradeSlot::SprintFaster} : std::vector<int>{});
        float dt = static_cast<float>(TestWorld::FrameTime);
        q.run->AbilityPower = 10;
        // The finger lands 100 to the right of the joystick's centre, so the character walks along
        // x and each step can be read from Pos().x.
        q.t.world.GetInput().FingerDown(1, q.run->Joystick->Trans().Position().XY() + Vec2{100, 0});
        q.Hold(true);
        q.t.Frames(1);
        float speed = faster ? 5.25f : 4.5f;
        EXPECT_EQ(q.run->MovementSpeed, speed);
        EXPECT_NEAR(q.Pos().x, speed * dt, 1e-6f) << "the first step is already a sprint";
        // Saving x isolates the step of the release frame. It must be 3 * dt, not 4.5 * dt or 5.25
        // * dt, which shows that the speed is restored before the character moves.
        float x = q.Pos().x;
        q.Hold(false);
        q.t.Frames(1);
        EXPECT_EQ(q.run->MovementSpeed, PlayerMovementNew::BaseSpeed);
        EXPECT_NEAR(q.Pos().x - x, 3 * dt, 1e-6f);
    }
}

TEST(AbilityTest, PhaseTintsAndEndingInTheOpenOnlyRestoresTheTint) {
    QuietRun q(AbilityKind::Phase);
    q.run->AbilityPower = 10;
    q.Hold(true);
    q.t.Frames(1);
    EXPECT_EQ(q.run->OwnSprite->Tint, (Color{1, 1, 1, 0.5f}));
    q.Hold(false);
    q.t.Frames(1);
    EXPECT_EQ(q.run->OwnSprite->Tint, (Color{1, 1, 1, 1}));
    EXPECT_FALSE(q.run->Dying);
    // No obstacle is near and no finger steers, so any change of position would come from an
    // unwanted push.
    EXPECT_EQ(q.Pos(), (Vec3{0, 0, 0}));
}

TEST(AbilityTest, PhaseEndingInsideAnObstacleWithoutTheUpgradeEndsTheRun) {
    QuietRun q(AbilityKind::Phase);
    // The arguments are centre and size, so the wall spans -0.25 to 0.75 along x and covers the
    // character at the origin. No frame runs between this line and the press.
    q.Wall({0.25f, 0}, {1, 2});
    q.run->AbilityPower = 10;
    q.Hold(true);
    q.t.Frames(1);
    q.Hold(false);
    q.t.Frames(1);
    EXPECT_TRUE(q.run->Dying);
    EXPECT_EQ(q.t.Count("death"), 1u);
}

// The character moves ahead by 0.3 until it is clear. With the far side at 1.05, 0.9 is still
// inside and 1.2 is out; with 0.25 a single step is enough. The distance is also the price: 5 -
// 1.2 leaves 3.8, while 0.5 pays what it has, drops to 0 and still gets the full 1.2.
TEST(AbilityTest, PhaseEndingInsideAnObstacleWithTheUpgradeStepsOutAndPays) {
    struct Case {
        float farSide;  // of the obstacle, ahead of the character
        float power;    // when the use ends
        float step;     // 0.3 at a time until clear of it
    };
    for (Case c : {Case{1.05f, 5, 1.2f}, Case{1.05f, 0.5f, 1.2f}, Case{0.25f, 5, 0.3f}}) {
        QuietRun q(AbilityKind::Phase, {UpgradeSlot::PhasePushOut});
        float nearSide = -0.5f;
        q.Wall({(c.farSide + nearSide) / 2, 0}, {c.farSide - nearSide, 2});
        q.run->AbilityPower = 10;
        q.Hold(true);
        q.t.Frames(1);
        // The charge is set once the use is running, which fixes the balance at the moment of
        // release whatever the first frame drained.
        q.run->AbilityPower = c.power;
        q.Hold(false);
        q.t.Frames(1);
        EXPECT_FALSE(q.run->Dying);
        EXPECT_NEAR(q.Pos().x, c.step, 1e-5f) << c.farSide;
        float left = std::max(0.0f, c.power - c.step);
        EXPECT_NEAR(q.run->AbilityPower, left, 1e-5f) << c.power;
        EXPECT_NEAR(q.run->AbiltyBarTransform->LocalScale().x, left / 10, 1e-6f);
    }
}

TEST(AbilityTest, TimepauseSlowsOrFreezesTheZombiesAndRestoresThemAll) {
    struct Case {
        bool freeze;
        float speedFactor, animSpeed;
    };
    // Freezing has factor 1 because it leaves the speed fields alone; only the animation speed
    // drops to 0 and the zombies stand still. Slowing scales all three by 0.25.
    for (Case c : {Case{false, 0.25f, 0.25f}, Case{true, 1, 0}}) {
        QuietRun q(AbilityKind::Timepause,
                   c.freeze ? std::vector<int>{UpgradeSlot::TimepauseFreeze} : std::vector<int>{});
        Zombie& early = *q.Crowd(1)[0];
        early.VarTransform->SetPosition({-5, 0, 0});
        early.VarTransform->SetRotation(90);  // so that turning shows
        float move = early.MovementSpeed, turn = early.TurnSpeed;
        q.run->AbilityPower = 10;
        q.Hold(true);
        q.t.Frames(1);
        // Exact comparison works because 0.25 is a power of two: multiplying or dividing by it
        // changes only the exponent, so no digits are lost.
        EXPECT_EQ(early.MovementSpeed, move * c.speedFactor);
        EXPECT_EQ(early.TurnSpeed, turn * c.speedFactor);
        EXPECT_EQ(early.OwnAnim->Speed, c.animSpeed);

        // This zombie appears while the use is running, and it must be affected like the one that
        // was there before.
        Zombie& born = *q.Crowd(1)[0];
        float bornMove = born.MovementSpeed, bornTurn = born.TurnSpeed;
        // Run time is about half a second: set-up speeds lie within 0.75 to 1.5 times 0.5 and 1.
        EXPECT_TRUE(bornMove >= 0.37f * c.speedFactor && bornMove <= 0.76f * c.speedFactor) << bornMove;
        EXPECT_TRUE(bornTurn >= 0.75f * c.speedFactor && bornTurn <= 1.52f * c.speedFactor) << bornTurn;
        Vec3 earlyAt = early.VarTransform->Position(), bornAt = born.VarTransform->Position();
        float earlyFacing = early.VarTransform->Rotation();
        q.t.Frames(10);
        // Comparing the equality with c.freeze covers both rows: frozen zombies must not move at
        // all, slowed ones must still move.
        EXPECT_EQ(early.VarTransform->Position() == earlyAt, c.freeze);
        EXPECT_EQ(born.VarTransform->Position() == bornAt, c.freeze);
        if (c.freeze) {
            EXPECT_EQ(early.VarTransform->Rotation(), earlyFacing);
        }

        q.Hold(false);
        q.t.Frames(1);
        EXPECT_EQ(early.MovementSpeed, move);
        EXPECT_EQ(early.TurnSpeed, turn);
        // Its normal speed was never seen, so it is worked out from the slowed one: 0.125 during
        // the use must become 0.5 afterwards.
        EXPECT_EQ(born.MovementSpeed, bornMove / c.speedFactor) << "born during the use, back to normal";
        EXPECT_EQ(born.TurnSpeed, bornTurn / c.speedFactor);
        EXPECT_EQ(early.OwnAnim->Speed, 1);
        // This matters most in the freeze row, where the zombie has stood at earlyAt until the
        // release.
        EXPECT_NE(early.VarTransform->Position(), earlyAt) << "moving again";
    }
}

}  // namespace
}  // namespace hd
