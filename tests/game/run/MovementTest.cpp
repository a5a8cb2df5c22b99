// Steering by joystick and by touch position, the ability button, and walking into obstacles.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/render/Animator.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/World.h"
#include "platform/ui/RectTransform.h"
#include "profile/SaveAndLoad.h"
#include "run/PlayerMovementNew.h"
#include "game/run/QuietRun.h"

namespace hd {
namespace {

class MovementTest : public ::testing::Test {
protected:
    Input& input() { return t.world.GetInput(); }
    Vec2 Base() { return run->Joystick->Trans().Position().XY(); }
    Vec2 Knob() { return run->Joystick2->Position().XY(); }
    Vec2 Button() { return run->AbilityButton->Position().XY(); }
    Vec3 Pos() { return quiet.Pos(); }
    SceneObject& Wall(Vec2 centre, Vec2 size) { return quiet.Wall(centre, size); }

    // Must stay the first member: t and run below are initialised from it, in order of
    // declaration.
    QuietRun quiet;
    TestWorld& t = quiet.t;
    PlayerMovementNew* run = quiet.run;
};

TEST_F(MovementTest, JoystickCatchRadiusSteersAndPlacesTheKnobFiftyOut) {
    Vec2 base = Base();
    // One pixel beyond the radius, so the finger is down but not caught.
    input().FingerDown(1, base + Vec2{141, 0});  // just outside the catch radius of 140
    t.Frames(2);
    EXPECT_FALSE(run->Walking);
    // The same finger slides inside without being lifted, so a touch need not begin within the
    // radius to be caught. Straight above the base means a heading of 90.
    input().FingerMove(1, base + Vec2{0, 139});
    t.Frames(1);
    EXPECT_TRUE(run->Walking) << "caught once it lies inside the radius";
    EXPECT_NEAR(run->VarTransform->Rotation(), 90, 1e-3);
    EXPECT_NEAR((Knob() - base).Length(), 50, 1e-3);
    // Far outside the catch radius, which matters only until a finger is caught. The knob still
    // stops at 50 while the finger is 600 away.
    input().FingerMove(1, base + Vec2{-600, 0});
    t.Frames(1);
    // Left may be reported as 180 or -180, which are the same heading.
    EXPECT_NEAR(std::fabs(run->VarTransform->Rotation()), 180, 1e-3) << "a held finger steers from anywhere";
    EXPECT_NEAR((Knob() - base).Length(), 50, 1e-3);
}

TEST_F(MovementTest, EarlierTouchWinsAndLiftingStopsWithTheKnobLeftUntilAllFingersAreUp) {
    Vec2 base = Base();
    // The two fingers ask for different headings, 90 for the first and 0 for the second, so the
    // rotation shows which of them steers. Both lie inside the radius.
    input().FingerDown(1, base + Vec2{0, 100});
    input().FingerDown(2, base + Vec2{100, 0});
    t.Frames(1);
    EXPECT_NEAR(run->VarTransform->Rotation(), 90, 1e-3) << "the earlier touch in the list steers";
    // Takes the second finger out of the catch radius while the first still steers. Left at 100,
    // it could be caught as soon as the first is lifted, and the character would walk on.
    input().FingerMove(2, base + Vec2{600, 0});
    t.Frames(1);
    Vec2 knob = Knob();
    input().FingerUp(1);
    t.Frames(2);
    EXPECT_FALSE(run->Walking) << "the other finger lies outside the catch radius";
    EXPECT_EQ(Knob(), knob) << "the knob stays while another finger is down";
    input().FingerUp(2);
    t.Frames(1);
    EXPECT_EQ(Knob(), base) << "the knob snaps back when the last finger leaves";
}

TEST_F(MovementTest, SteeringFingerNeverAsksForTheAbilityWhileAnotherFingerDoes) {
    run->AbilityPower = 10;
    // The finger is caught by the joystick first and only then slid onto the ability button. Being
    // the steering finger, it does not count there even at the button's centre with full power.
    input().FingerDown(1, Base() + Vec2{10, 0});
    t.Frames(1);
    input().FingerMove(1, Button());
    t.Frames(1);
    EXPECT_FALSE(run->UsingAbility);
    // A finger of its own, 105 from the button's centre and so inside the reach of 110, starts the
    // use while the first goes on steering.
    input().FingerDown(2, Button() + Vec2{105, 0});
    t.Frames(1);
    EXPECT_TRUE(run->UsingAbility) << "a second finger within 110 of the button";
}

TEST_F(MovementTest, SpaceHoldsTheAbilityWithoutSteering) {
    run->AbilityPower = 10;
    input().KeyDown(Key::Space);
    t.Frames(1);
    EXPECT_TRUE(run->UsingAbility);
    EXPECT_FALSE(run->Walking);
}

TEST_F(MovementTest, TouchModeSteersToThePointAndASecondFingerUsesTheAbility) {
    t.Profile().UsingJoystick = false;
    // The power is full from the start, so the ability staying off with one finger down is due to
    // the finger count and not to an empty bar.
    run->AbilityPower = 10;
    input().FingerDown(1, {960, 1000});  // straight above the character
    t.Frames(1);
    EXPECT_NEAR(run->VarTransform->Rotation(), 90, 0.5);
    EXPECT_TRUE(run->Walking);
    EXPECT_FALSE(run->UsingAbility);
    input().FingerDown(2, {100, 100});
    t.Frames(1);
    EXPECT_TRUE(run->UsingAbility);
}

// The corner pause in touch-position mode: a tap on it belongs to the button, neither steering
// nor asking for the ability; a finger that began on the field steers on over it.
TEST_F(MovementTest, TouchModeLeavesATapOnTheCornerPauseToTheButton) {
    t.Profile().UsingJoystick = false;
    run->AbilityPower = 10;
    // Taken from the button's rectangle in the scene, so the tap keeps hitting it if the layout
    // changes.
    const Vec2 corner = t.world.Find("Canvas/CornerPause")->Get<RectTransform>()->WorldRect().Center();
    input().FingerDown(1, corner);
    t.Frames(1);
    EXPECT_FALSE(run->Walking) << "the tap does not steer";
    input().FingerDown(2, {960, 1000});
    t.Frames(1);
    EXPECT_TRUE(run->Walking) << "a finger on the field steers";
    EXPECT_NEAR(run->VarTransform->Rotation(), 90, 0.5);
    EXPECT_FALSE(run->UsingAbility) << "the button's finger is no second finger";
    // The click comes with the lift and not with the press, so the pause is checked only after
    // this frame.
    input().FingerUp(1);
    input().FingerUp(2);
    t.Frames(1);
    EXPECT_TRUE(run->Paused) << "the tap reached the button";
}

TEST_F(MovementTest, TouchModeKeepsSteeringWithAFingerThatSlidesOverTheCornerPause) {
    t.Profile().UsingJoystick = false;
    const Vec2 corner = t.world.Find("Canvas/CornerPause")->Get<RectTransform>()->WorldRect().Center();
    // The press begins on the field, so this finger belongs to steering for as long as it is held,
    // wherever it slides.
    input().FingerDown(1, {960, 1000});
    t.Frames(1);
    input().FingerMove(1, corner);
    t.Frames(1);
    EXPECT_TRUE(run->Walking);
    input().FingerUp(1);
    t.Frames(1);
    EXPECT_FALSE(run->Paused) << "a press that began elsewhere clicks nothing";
}

TEST_F(MovementTest, ObstacleAheadStopsOrLetsTheCharacterCreep) {
    // At 20 frames per second a step is 0.15: room for the creep between 0.075 and the step.
    t.world.GameClock().SetFixedStep(0.05);
    struct Case { float gap; float expectedStep; };
    // Below 0.075 the character does not move at all. A gap of 0.1 is wider than that but shorter
    // than the step of 0.15, so it creeps 0.005. At 0.2 the whole step fits.
    for (Case c : {Case{0.05f, 0.0f}, Case{0.074f, 0.0f}, Case{0.1f, 0.005f}, Case{0.2f, 0.15f}}) {
        // Read anew for each case, as the character has moved on in the cases before.
        Vec3 start = Pos();
        run->VarTransform->SetRotation(0);
        // The wall is 1 wide, so a centre at gap + 0.5 puts its near face exactly the gap ahead of
        // the character, who faces along +x.
        SceneObject& wall = Wall({start.x + c.gap + 0.5f, start.y}, {1, 4});
        input().FingerDown(1, Base() + Vec2{100, 0});
        t.Frames(1);
        EXPECT_NEAR(Pos().x - start.x, c.expectedStep, 1e-4) << "gap " << c.gap;
        // Finger and wall both go before the next case, with a frame to settle. A wall left
        // standing would block the cases that follow.
        input().FingerUp(1);
        t.world.Destroy(wall);
        t.Frames(1);
    }
}

TEST_F(MovementTest, BlockedUntilTurningAwayOrPhasingThrough) {
    Vec3 start = Pos();
    run->VarTransform->SetRotation(0);
    // The near face is 0.08 ahead. A step here is 0.05, which fits once and leaves 0.03, less than
    // the 0.075 needed to move again.
    Wall({start.x + 0.58f, start.y}, {1, 4});
    input().FingerDown(1, Base() + Vec2{100, 0});
    t.Frames(3);
    float blockedAt = Pos().x;
    EXPECT_NEAR(blockedAt, start.x + 0.05f, 1e-4f) << "one step up to the wall, then blocked";
    t.Frames(3);
    EXPECT_EQ(Pos().x, blockedAt);

    // The finger is still steering into the wall, so the ability is the only thing that changes.
    run->AbilityNum = AbilityKind::Phase;
    run->AbilityPower = 10;
    input().KeyDown(Key::Space);
    // The wall spans 0.08 to 1.08 from the start, so getting past 1.0 means having walked through
    // it. 30 steps of 0.05 cover 1.5.
    t.Frames(30);
    EXPECT_GT(Pos().x, start.x + 1.0f) << "Phase walks through";
    input().KeyUp(Key::Space);

    // The same held finger swings to the other side, and a single frame must be enough to move
    // back.
    input().FingerMove(1, Base() + Vec2{-100, 0});
    float before = Pos().x;
    t.Frames(1);
    EXPECT_LT(Pos().x, before) << "turning away frees at once";
}

TEST_F(MovementTest, StandingShowsTheStandingSpriteAndStopsTheWalkAnimation) {
    input().FingerDown(1, Base() + Vec2{100, 0});
    // The walk animation has to be seen running first; otherwise its being off after the lift
    // would prove nothing.
    t.Frames(2);
    EXPECT_TRUE(run->OwnAnim->Enabled());
    input().FingerUp(1);
    t.Frames(2);
    EXPECT_FALSE(run->OwnAnim->Enabled());
    EXPECT_EQ(run->OwnSprite->Sprite, run->CurrentStanding);
}

}  // namespace
}  // namespace hd
