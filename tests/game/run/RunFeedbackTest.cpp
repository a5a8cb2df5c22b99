// What the run draws on top of its rules: the first-run hints, the death's flash and "New best!",
// and the light of the dusk.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "game/run/QuietRun.h"
#include "platform/audio/AudioDevice.h"
#include "platform/render/SpriteLibrary.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/World.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "profile/SaveAndLoad.h"
#include "run/AbilityButtonLook.h"
#include "run/DeathFeedback.h"
#include "run/DeathScreenText.h"
#include "run/DuskSprite.h"
#include "run/DuskTint.h"
#include "run/FirstRunHints.h"
#include "run/PlayerMovementNew.h"
#include "support/TestWorld.h"

namespace hd {
namespace {

// Plays short stretches of a run in a whole test world and looks at what is on show by scene path.
// The profile is set up between StartMenu and StartRun, because the run takes its settings from it
// as it starts. Long survival is faked by moving the run's StartTime back from the clock's present
// time; the next frame, or the death, then sees that much time survived. The hint and death tests
// ask whether an object is active in its hierarchy, while the dusk tests compare the sprites that
// renderers hold. A path that is not found fails the test and reads as not shown.
bool Shown(TestWorld& t, const std::string& path) {
    SceneObject* o = t.world.Find(path);
    EXPECT_NE(o, nullptr) << path;
    return o && o->ActiveInHierarchy();
}

std::size_t Plays(const TestWorld& t, const std::string& clip) {
    const auto& log = t.audio.Log();
    return static_cast<std::size_t>(
        std::count_if(log.begin(), log.end(), [&](const AudioDevice::PlayRecord& r) { return r.Clip == clip; }));
}

std::string HintText(TestWorld& t, const std::string& hint) {
    return t.world.Find("Canvas/FirstRunHints/" + hint + "/Text")->Get<Text>()->Value();
}

struct HintCase {
    float best;
    bool joystick;
    bool shown;
    const char* moveText;
    const char* abilityText;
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
        EXPECT_EQ(HintText(t, "Move"), c.moveText);
        EXPECT_EQ(HintText(t, "Ability"), c.abilityText);
        Rect move = t.world.Find("Canvas/FirstRunHints/Move")->Get<RectTransform>()->WorldRect();
        Rect both = move.Intersect(t.world.Find("Canvas/FirstRunHints/Ability")->Get<RectTransform>()->WorldRect());
        EXPECT_FALSE(both.w > 0 && both.h > 0) << "the two hints lie apart";
    }
    t.RunFor(9);
    EXPECT_FALSE(Shown(t, "Canvas/FirstRunHints/Move")) << "the move hint fades after a few seconds";
    EXPECT_FALSE(Shown(t, "Canvas/FirstRunHints/Ability"));
}

INSTANTIATE_TEST_SUITE_P(Profiles, FirstRunHintsTest,
                         ::testing::Values(HintCase{0, true, true, "drag to move",
                                                    "coins charge your ability:\nhold the button to use it"},
                                           HintCase{0, false, true, "touch where you want to go",
                                                    "coins charge your ability:\na second finger uses it"},
                                           HintCase{12.5f, true, false, "", ""}, HintCase{0.1f, false, false, "", ""}));

// The hints keep out of the panels' way and count their time only while seen; the ability's sits
// beside its button, towards the middle, and leaves the right edge to the zombies walking in.
TEST(FirstRunHintsTest, HiddenUnderThePauseAndDeathPanelsAndClearOfTheRightEdge) {
    TestWorld t;
    t.StartMenu();
    PlayerMovementNew& run = t.StartRun();
    t.Frames(2);
    Rect hint = t.world.Find("Canvas/FirstRunHints/Ability")->Get<RectTransform>()->WorldRect();
    Rect button = run.AbilityButton->Object().Get<RectTransform>()->WorldRect();
    EXPECT_LE(hint.x + hint.w, button.x) << "left of the ability button";
    t.world.GetInput().KeyDown(Key::Back);
    t.Frames(1);
    t.world.GetInput().KeyUp(Key::Back);
    ASSERT_TRUE(run.Paused);
    EXPECT_FALSE(Shown(t, "Canvas/FirstRunHints/Move")) << "hidden in the pausing frame";
    EXPECT_FALSE(Shown(t, "Canvas/FirstRunHints/Ability"));
    t.RunFor(FirstRunHints::AbilitySeconds);
    t.Press("Canvas/DeathButtons/Resume");
    EXPECT_TRUE(Shown(t, "Canvas/FirstRunHints/Move")) << "the time paused does not count";
    EXPECT_TRUE(Shown(t, "Canvas/FirstRunHints/Ability"));
    run.Death();
    t.Frames(1);
    EXPECT_FALSE(Shown(t, "Canvas/FirstRunHints/Move"));
    EXPECT_FALSE(Shown(t, "Canvas/FirstRunHints/Ability"));
}

TEST(FirstRunHintsTest, TheMoveHintFadesOnTheFirstStep) {
    TestWorld t;
    t.StartMenu();
    PlayerMovementNew& run = t.StartRun();
    t.Frames(2);
    ASSERT_TRUE(Shown(t, "Canvas/FirstRunHints/Move"));
    Vec2 base = run.Joystick->Trans().Position().XY();
    t.world.GetInput().FingerDown(1, base);
    // The press gets a frame of its own at the joystick's base, so that the move after it is a
    // drag of 100 to the right.
    t.Frames(1);
    t.world.GetInput().FingerMove(1, {base.x + 100, base.y});
    t.RunFor(0.7);
    EXPECT_TRUE(run.Walking);
    EXPECT_FALSE(Shown(t, "Canvas/FirstRunHints/Move"));
    // This also shows that the move hint went because of the step: had the time limit been
    // reached, both hints would be gone.
    EXPECT_TRUE(Shown(t, "Canvas/FirstRunHints/Ability")) << "the ability hint waits for its own use";
}

// A press on an empty bar gets an answer: the bar flashes red and, where sound is on, a dull
// knock plays; once per hold, again at the next press; a charged bar starts the use instead.
TEST(EmptyBarTest, APressOnAnEmptyBarFlashesTheBarAndKnocks) {
    for (bool sound : {true, false}) {
        QuietRun q;
        q.t.Profile().PlaySound = sound;
        const SceneObject& flash = *q.t.world.Find("Canvas/AbilityButton/Bar Frame/Empty Flash");
        auto blinking = [&] { return flash.ActiveInHierarchy() && flash.Get<Image>()->Colour.a > 0.5f; };
        q.Hold(true);
        q.t.Frames(1);
        EXPECT_TRUE(blinking()) << "in the frame of the press";
        EXPECT_FALSE(q.run->UsingAbility);
        q.t.RunFor(1);
        EXPECT_FALSE(blinking()) << "two flashes, then gone";
        EXPECT_EQ(Plays(q.t, "ability_empty"), sound ? 1u : 0u) << "once for the whole hold";
        q.Hold(false);
        q.t.Frames(1);
        q.Hold(true);
        q.t.Frames(1);
        EXPECT_TRUE(blinking()) << "the next press is answered too";
        EXPECT_EQ(Plays(q.t, "ability_empty"), sound ? 2u : 0u);
        q.Hold(false);
        q.t.RunFor(1);
        q.run->AbilityPower = 5;
        q.Hold(true);
        q.t.Frames(1);
        EXPECT_TRUE(q.run->UsingAbility);
        EXPECT_FALSE(blinking()) << "a charged bar is used, not answered";
        EXPECT_EQ(Plays(q.t, "ability_empty"), sound ? 2u : 0u);
        q.t.RunFor(5 / 2.5 + 0.1);  // Sprint drains 2.5 a second
        EXPECT_FALSE(q.run->UsingAbility);
        EXPECT_EQ(Plays(q.t, "ability_empty"), sound ? 3u : 0u) << "held on as the use runs dry";
    }
}

struct BestCase {
    float bestBefore;
    float survived;
    bool newBest;
};

class NewBestTest : public ::testing::TestWithParam<BestCase> {};

// A first run has no time to beat: any time is its best.
TEST_P(NewBestTest, TheTagPopsInWithAFanfareWhenTheRunBeatTheStoredBest) {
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
    EXPECT_FALSE(Shown(t, "Canvas/DeathStats/New Best")) << "the tag waits for the flash";
    t.RunFor(1);
    EXPECT_FALSE(Shown(t, "Canvas/Death Flash")) << "and is gone within the second";
    EXPECT_EQ(Shown(t, "Canvas/DeathStats/New Best"), c.newBest);
    EXPECT_EQ(Plays(t, "new_best"), c.newBest ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, NewBestTest,
                         ::testing::Values(BestCase{20, 30, true}, BestCase{30, 20, false}, BestCase{30, 30, false},
                                           BestCase{0, 15, true}));

// The tag drops into its place from above and fades in; the fanfare follows the sound option.
TEST(NewBestTest, TheTagDropsIntoPlaceAndTheFanfareFollowsTheSoundOption) {
    for (bool sound : {true, false}) {
        TestWorld t;
        t.StartMenu();
        t.Profile().PlaySound = sound;
        PlayerMovementNew& run = t.StartRun();
        Transform& tag = t.world.Find("Canvas/DeathStats/New Best")->Trans();
        const Vec3 rest = tag.LocalPosition();
        run.StartTime = static_cast<float>(Clock::Now()) - 10;
        run.Death();
        t.RunFor(DeathFeedback::NewBestDelay + 0.05);
        ASSERT_TRUE(Shown(t, "Canvas/DeathStats/New Best"));
        EXPECT_GT(tag.LocalPosition().y, rest.y + 1) << "still above its place";
        const Text& label = *t.world.Find("Canvas/DeathStats/New Best/Text")->Get<Text>();
        EXPECT_LT(label.Colour.a, 1) << "fading in";
        t.RunFor(DeathFeedback::NewBestPopSeconds);
        EXPECT_EQ(tag.LocalPosition(), rest);
        EXPECT_EQ(label.Colour.a, 1);
        EXPECT_EQ(Plays(t, "new_best"), sound ? 1u : 0u) << (sound ? "sound on" : "sound off");
    }
}

// The second death's lines put the first life's share in red parentheses; a note says so.
TEST(FirstLifeNoteTest, ShownOnTheSecondDeathOnly) {
    TestWorld t;
    t.StartMenu();
    PlayerMovementNew& run = t.StartRun();
    run.Death();
    t.RunFor(1.1);
    EXPECT_FALSE(Shown(t, "Canvas/DeathStats/First Life Note"));
    t.Press("Canvas/DeathButtons/FreeRevive");
    t.RunFor(1.1);
    run.Death();
    t.Frames(1);
    EXPECT_TRUE(Shown(t, "Canvas/DeathStats/First Life Note"));
    EXPECT_EQ(t.world.Find("Canvas/DeathStats/First Life Note/Text")->Get<Text>()->Value(), FirstLifeNoteText());
}

// Steps counts the looks, daylight included, so five of them are numbered 0 to 4 with four equal
// spans between. The last begins at 180 s, which makes a span 45 s: 44.9 is still step 0, 45 is
// step 1, and 5000 is held at 4.
TEST(DuskTintTest, DaylightAtTheStartThenEvenStepsToDuskWhereItStays) {
    constexpr int Steps = 5;
    struct Case {
        float survived;
        int step;
    };
    for (Case c : {Case{0, 0}, Case{44.9f, 0}, Case{45, 1}, Case{90, 2}, Case{179.9f, 3}, Case{180, 4}, Case{5000, 4}}) {
        EXPECT_EQ(DuskTint::Step(c.survived, Steps), c.step) << c.survived;
    }
}

TEST(DuskTintTest, TheGroundTakesTheLightOfTheRunsTime) {
    TestWorld t;
    t.StartMenu();
    PlayerMovementNew& run = t.StartRun();
    // Sprites are compared by address here, so the day sprite is kept from before the time is
    // moved.
    const Sprite* day = t.world.Find("Grass Segment 0")->Get<SpriteRenderer>()->Sprite;
    run.StartTime = static_cast<float>(Clock::Now()) - DuskTint::DuskSeconds;
    t.Frames(1);
    const Sprite* dusk = t.world.Find("Grass Segment 0")->Get<SpriteRenderer>()->Sprite;
    EXPECT_NE(dusk, day);
    EXPECT_EQ(dusk, SpriteLibrary::Find("ground_tile_dusk_4"));
    for (int i = 1; i < 6; ++i) {
        std::string path = "Grass Segment " + std::to_string(i);
        EXPECT_EQ(t.world.Find(path)->Get<SpriteRenderer>()->Sprite, dusk) << path;
    }
}

// A step of the light fades in over a second: the new light at once underneath, the light before
// drawn over it and fading out, on the ground and on what lies on it; a thing made during the fade
// shows the new light alone.
TEST(DuskTintTest, EachStepFadesInOverASecond) {
    TestWorld t;
    t.StartMenu();
    PlayerMovementNew& run = t.StartRun();
    QuietenField(t, run);
    const Template& decoration = *t.content.Run().Obstacles.front().Made;
    SceneObject& before = t.world.Clone(decoration, {2, 2, 0}, 0);
    const DuskSprite& tile = *t.world.Find("Grass Segment 0")->Get<DuskSprite>();
    const DuskSprite& lying = *before.Get<DuskSprite>();
    t.Frames(1);
    ASSERT_FALSE(tile.Fading->Enabled()) << "no fade before the first step";
    run.StartTime = static_cast<float>(Clock::Now()) - DuskTint::DuskSeconds / 4;
    t.Frames(1);
    for (const DuskSprite* lit : {&tile, &lying}) {
        EXPECT_EQ(lit->OwnSprite->Sprite, lit->Lights[1]) << "the new light underneath at once";
        ASSERT_TRUE(lit->Fading->Enabled());
        EXPECT_EQ(lit->Fading->Sprite, lit->Lights[0]) << "daylight over it";
        EXPECT_GT(lit->Fading->Tint.a, 0.9f);
    }
    SceneObject& during = t.world.Clone(decoration, {-2, 2, 0}, 0);
    t.RunFor(DuskTint::FadeSeconds / 2);
    EXPECT_NEAR(tile.Fading->Tint.a, 0.5f, 0.05f) << "half way";
    EXPECT_NEAR(lying.Fading->Tint.a, 0.5f, 0.05f);
    EXPECT_FALSE(during.Get<DuskSprite>()->Fading->Enabled()) << "made during the fade";
    EXPECT_EQ(during.Get<DuskSprite>()->OwnSprite->Sprite, lying.Lights[1]);
    t.RunFor(DuskTint::FadeSeconds / 2 + 0.05);
    EXPECT_FALSE(tile.Fading->Enabled()) << "over after a second";
    EXPECT_FALSE(lying.Fading->Enabled());
}

// What lies on the ground takes its light too, so that late in a run the field does not look
// pasted on: a decoration, an obstacle and a detail, some there before each step and some made
// after it, each drawn with its own relit copy at each step, in daylight at the start.
TEST(DuskTintTest, DecorationsObstaclesAndDetailsTakeTheLightOfEachStep) {
    TestWorld t;
    t.StartMenu();
    PlayerMovementNew& run = t.StartRun();
    QuietenField(t, run);
    const RunTemplates& made = t.content.Run();
    // Picks the first obstacle template with a collider, or the first without one, which counts as
    // decoration. If there is none the test is marked failed, and the first template is returned
    // so that the pointer can still be used.
    auto kind = [&](bool solid) {
        for (const ObstacleKind& k : made.Obstacles) {
            if ((k.Made->Root().Get<Collider>() != nullptr) == solid) return k.Made.get();
        }
        ADD_FAILURE() << "no " << (solid ? "obstacle" : "decoration");
        return made.Obstacles.front().Made.get();
    };
    const Template* kinds[] = {kind(false), kind(true), made.Details.front().get()};
    // The three kinds stand side by side at x -3, 0 and 3. A Ref is handed back because it can be
    // tested later for whether its object still exists.
    auto place = [&](int i) {
        Vec3 at{-3 + 3 * static_cast<float>(i), 2.5f, 0};
        return Ref<SpriteRenderer>(t.world.Clone(*kinds[i], at, 0).Get<SpriteRenderer>());
    };
    std::vector<Ref<SpriteRenderer>> early;
    for (int i = 0; i < 3; ++i) early.push_back(place(i));
    // A long walk's worth of scenery made and left behind, which the light lets go of on the way.
    constexpr int Walks = 10, LeftBehindEach = 100;
    for (int walk = 0; walk < Walks; ++walk) {
        // Each copy is destroyed in the same frame it was made, a thousand in all, while the three
        // early ones have to stay lit through it.
        for (int n = 0; n < LeftBehindEach; ++n) t.world.Destroy(place(n % 3)->Object());
        t.Frames(1);
    }
    // Here this is the number of changes after daylight, so the loop visits five looks, 0 to 4.
    constexpr int Steps = 4;
    for (int step = 0; step <= Steps; ++step) {
        // A second into each step, clear of its edge.
        run.StartTime = static_cast<float>(Clock::Now()) - DuskTint::DuskSeconds * static_cast<float>(step) / Steps - 1;
        t.Frames(1);
        std::vector<Ref<SpriteRenderer>> late;
        // No frame runs between making these and checking them, so a copy must have the present
        // light from the moment it is made.
        for (int i = 0; i < 3; ++i) late.push_back(place(i));
        for (int i = 0; i < 3; ++i) {
            // The daylight name is read from the template at every step. Were the template itself
            // relit, the expected name would pile up suffixes, such as "_dusk_1_dusk_2".
            std::string daylight = kinds[i]->Root().Get<SpriteRenderer>()->Sprite->Name;
            std::string lit = step == 0 ? daylight : daylight + "_dusk_" + std::to_string(step);
            ASSERT_TRUE(early[i] && late[i]) << daylight;
            EXPECT_EQ(early[i]->Sprite->Name, lit) << "there before the step";
            EXPECT_EQ(late[i]->Sprite->Name, lit) << "made after the step";
        }
        EXPECT_EQ(t.world.Find("Grass Segment 0")->Get<SpriteRenderer>()->Sprite->Name,
                  step == 0 ? "ground_tile" : "ground_tile_dusk_" + std::to_string(step));
        for (const Ref<SpriteRenderer>& r : late) t.world.Destroy(r->Object());
    }
}

}  // namespace
}  // namespace hd
