// What the run draws on top of its rules: the first-run hints, the death's flash and "New best!",
// and the light of the dusk.
#include <gtest/gtest.h>

#include <string>

#include "platform/render/SpriteRenderer.h"
#include "platform/scene/World.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "profile/SaveAndLoad.h"
#include "run/DuskTint.h"
#include "run/PlayerMovementNew.h"
#include "support/TestWorld.h"

namespace hd {
namespace {

bool Shown(TestWorld& t, const std::string& path) {
    SceneObject* o = t.world.Find(path);
    EXPECT_NE(o, nullptr) << path;
    return o && o->ActiveInHierarchy();
}

std::string MoveHint(TestWorld& t) { return t.world.Find("Canvas/FirstRunHints/Move/Text")->Get<Text>()->Value(); }

struct HintCase {
    float best;
    bool joystick;
    bool shown;
    const char* moveText;
};

class FirstRunHintsTest : public ::testing::TestWithParam<HintCase> {};

TEST_P(FirstRunHintsTest, ShownOnANewProfileOnlyAndGoneAfterAFewSeconds) {
    const HintCase& c = GetParam();
    TestWorld t;
    t.StartMenu();
    t.Profile().BestTime = c.best;
    t.Profile().UsingJoystick = c.joystick;
    t.StartRun();
    t.Frames(2);
    EXPECT_EQ(Shown(t, "Canvas/FirstRunHints/Move"), c.shown);
    EXPECT_EQ(Shown(t, "Canvas/FirstRunHints/Ability"), c.shown);
    if (c.shown) {
        EXPECT_EQ(MoveHint(t), c.moveText);
    }
    t.RunFor(9);
    EXPECT_FALSE(Shown(t, "Canvas/FirstRunHints/Move")) << "the move hint fades after a few seconds";
    EXPECT_FALSE(Shown(t, "Canvas/FirstRunHints/Ability"));
}

INSTANTIATE_TEST_SUITE_P(Profiles, FirstRunHintsTest,
                         ::testing::Values(HintCase{0, true, true, "drag to move"},
                                           HintCase{0, false, true, "touch where you want to go"},
                                           HintCase{12.5f, true, false, ""}, HintCase{0.1f, false, false, ""}));

TEST(FirstRunHintsTest, TheMoveHintFadesOnTheFirstStep) {
    TestWorld t;
    t.StartMenu();
    PlayerMovementNew& run = t.StartRun();
    t.Frames(2);
    ASSERT_TRUE(Shown(t, "Canvas/FirstRunHints/Move"));
    Vec2 base = run.Joystick->Trans().Position().XY();
    t.world.GetInput().FingerDown(1, base);
    t.Frames(1);
    t.world.GetInput().FingerMove(1, {base.x + 100, base.y});
    t.RunFor(0.7);
    EXPECT_TRUE(run.Walking);
    EXPECT_FALSE(Shown(t, "Canvas/FirstRunHints/Move"));
    EXPECT_TRUE(Shown(t, "Canvas/FirstRunHints/Ability")) << "the ability hint waits for its own use";
}

struct BestCase {
    float bestBefore;
    float survived;
    bool newBest;
};

class NewBestTest : public ::testing::TestWithParam<BestCase> {};

TEST_P(NewBestTest, TheLineShowsOnlyWhenTheRunBeatThePreviousBest) {
    const BestCase& c = GetParam();
    TestWorld t;
    t.world.GameClock().SetFixedStep(0.25);
    t.StartMenu();
    t.Profile().BestTime = c.bestBefore;
    PlayerMovementNew& run = t.StartRun();
    run.StartTime = static_cast<float>(Clock::Now()) - c.survived;
    EXPECT_FALSE(Shown(t, "Canvas/Death Flash"));
    run.Death();
    t.Frames(1);
    EXPECT_TRUE(Shown(t, "Canvas/Death Flash")) << "the flash comes with the death";
    EXPECT_EQ(Shown(t, "Canvas/DeathStats/New Best"), c.newBest);
    t.RunFor(1);
    EXPECT_FALSE(Shown(t, "Canvas/Death Flash")) << "and is gone within the second";
}

INSTANTIATE_TEST_SUITE_P(Cases, NewBestTest,
                         ::testing::Values(BestCase{20, 30, true}, BestCase{30, 20, false}, BestCase{30, 30, false},
                                           BestCase{0, 15, false}));

TEST(DuskTintTest, DaylightAtTheStartThenWarmThenDarkAndBlue) {
    Color start = DuskTint::At(0), afternoon = DuskTint::At(DuskTint::AfternoonSeconds),
          dusk = DuskTint::At(DuskTint::DuskSeconds), later = DuskTint::At(DuskTint::DuskSeconds * 3);
    EXPECT_EQ(start, DuskTint::Daylight) << "the run opens in plain daylight";
    EXPECT_GT(afternoon.r, afternoon.b) << "warm";
    EXPECT_GT(dusk.b, dusk.r) << "blue";
    EXPECT_LT(dusk.g, afternoon.g) << "darker";
    EXPECT_EQ(later, dusk) << "it stays at dusk";
}

TEST(DuskTintTest, TheGroundTakesTheLightOfTheRunsTime) {
    TestWorld t;
    t.StartMenu();
    PlayerMovementNew& run = t.StartRun();
    run.StartTime = static_cast<float>(Clock::Now()) - DuskTint::DuskSeconds;
    t.Frames(1);
    for (int i = 0; i < 6; ++i) {
        std::string path = "Grass Segment " + std::to_string(i);
        EXPECT_EQ(t.world.Find(path)->Get<SpriteRenderer>()->Tint, DuskTint::Dusk) << path;
    }
}

}  // namespace
}  // namespace hd
