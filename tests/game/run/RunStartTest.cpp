// The start of a run applies the profile: skin, ability, joystick, zombie skins, reports.
#include <gtest/gtest.h>

#include <algorithm>

#include "pickups/DirtSpawner.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioSource.h"
#include "platform/render/SpriteLibrary.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "profile/SaveAndLoad.h"
#include "run/PlayerMovementNew.h"
#include "support/TestWorld.h"

namespace hd {
namespace {

// Starts runs from prepared profiles and checks what the run took over, then how pausing, losing
// focus and the music setting behave while it goes on. Profile fields are written after StartMenu
// and before StartRun, since the run reads them as it starts. Results are read from the run's own
// members, from the reports counted by name, and from the audio device's log of plays. A back key
// press or PauseForApp pauses the run, and the Resume button lets it go on.
struct StartCase {
    int skin, ability, zombieSkinsOn;
    bool joystick;
    float joystickSize;
    bool drainUpgrade;
    bool expectDirt, expectFestival;
    const char* expectIcon;
    float expectModifier;
};

class RunStartTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(RunStartTest, AppliesTheProfile) {
    const StartCase& c = GetParam();
    TestWorld t;
    t.StartMenu();
    SaveAndLoad& p = t.Profile();
    p.ActiveSkin = c.skin;
    p.ActiveAbility = c.ability;
    p.UsingJoystick = c.joystick;
    p.JoystickSize = c.joystickSize;
    // Switches on every third skin: a count of 4 sets 0, 3, 6 and 9. The gaps show that the run
    // gathers the chosen skins into a list, checked below for length and order.
    for (int i = 0; i < c.zombieSkinsOn; ++i) p.ActiveZombieSkins[static_cast<std::size_t>(i * 3)] = true;
    // The drain upgrade has a slot for each ability, so the slot is worked out from the one in
    // use. With it the use modifier is 0.7, without it 1.
    p.AbilityUpgrades[static_cast<std::size_t>(UpgradeSlot::Drain(c.ability))] = c.drainUpgrade;
    PlayerMovementNew& run = t.StartRun();

    EXPECT_EQ(run.AbilityNum, c.ability);
    EXPECT_FLOAT_EQ(run.AbilityUseModifier, c.expectModifier);
    // Sprite names carry two digits: skin 0 gives "player_00_stand" and skin 14 "player_14_stand".
    EXPECT_EQ(run.CurrentStanding, SpriteLibrary::Find("player_" + std::string(c.skin < 10 ? "0" : "") + std::to_string(c.skin) + "_stand"));
    EXPECT_EQ(run.OwnSprite->Sprite, run.CurrentStanding) << "standing until the first step";
    EXPECT_EQ(run.AbilityIcon->Sprite, SpriteLibrary::Find(c.expectIcon));
    EXPECT_EQ(run.JoystickControls->ActiveSelf(), c.joystick);
    // The base sits 300 units in from both axes, times the size: 1.5 puts it at 450.
    Vec3 base = run.Joystick->Trans().Position();
    EXPECT_FLOAT_EQ(base.x, 300 * c.joystickSize) << "placed whatever the joystick setting";
    EXPECT_FLOAT_EQ(base.y, 300 * c.joystickSize);
    DirtSpawner* dirt = run.Object().Child("Player Art")->Get<DirtSpawner>();
    EXPECT_EQ(dirt->Enabled(), c.expectDirt);
    ASSERT_EQ(run.ActiveZombieSkins.size(), static_cast<std::size_t>(c.zombieSkinsOn));
    EXPECT_TRUE(std::is_sorted(run.ActiveZombieSkins.begin(), run.ActiveZombieSkins.end()));
    // Counted rather than searched for, so that a second report of the same achievement would fail
    // as well.
    auto ids = t.Names("achievement", "id");
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "achievement_zombie_festival"), c.expectFestival ? 1 : 0);
}

// The second and third rows lie either side of two limits: skin 14 has no dirt and 15 has it, and
// four zombie skins earn no festival where five do.
INSTANTIATE_TEST_SUITE_P(Profiles, RunStartTest,
                         ::testing::Values(StartCase{0, 0, 0, true, 1.5f, false, false, false, "icon_sprint", 1.0f},
                                           StartCase{14, 2, 4, false, 1.0f, true, false, false, "icon_timepause", 0.7f},
                                           StartCase{15, 4, 5, true, 2.0f, true, true, true, "icon_shield", 0.7f},
                                           StartCase{17, 1, 6, true, 1.25f, false, true, true, "icon_phase", 1.0f}),
                         [](const auto& info) {
                             // Test names may hold letters and digits, so the numbers are joined
                             // with words, as in "Skin14Ability2".
                             return "Skin" + std::to_string(info.param.skin) + "Ability" + std::to_string(info.param.ability);
                         });

TEST(RunClockTest, SurvivalTimeShowsInN1AndFreezesWhilePaused) {
    TestWorld t;
    t.StartMenu();
    PlayerMovementNew& run = t.StartRun();
    t.RunFor(2.0);
    // Read before the pausing frame, which still counts; the sum at the end leaves three frames
    // for such steps.
    float before = run.SurvivalTime();
    t.world.GetInput().KeyDown(Key::Back);
    t.Frames(1);
    t.world.GetInput().KeyUp(Key::Back);
    ASSERT_TRUE(run.Paused);
    std::string shown = run.SurviveTime->Value();
    t.RunFor(30.0);
    EXPECT_EQ(run.SurviveTime->Value(), shown) << "the HUD does not run while paused";
    t.Press("Canvas/DeathButtons/Resume");
    // Had the thirty seconds been counted, the time would be far outside the tolerance of 0.05.
    EXPECT_NEAR(run.SurvivalTime(), before + 3 * TestWorld::FrameTime, 0.05) << "the pause does not count";
}

}  // namespace
}  // namespace hd

namespace hd {
namespace {

TEST(AppFocusTest, LosingFocusPausesOnlyARunningRun) {
    TestWorld t;
    t.StartMenu();
    PlayerMovementNew& run = t.StartRun();
    t.Frames(5);
    PlayerMovementNew::PauseForApp();
    EXPECT_TRUE(run.Paused);
    EXPECT_EQ(t.Count("pause"), 1u);
    // A second loss of focus must neither undo the pause nor report it again.
    PlayerMovementNew::PauseForApp();
    EXPECT_EQ(t.Count("pause"), 1u) << "already paused";
    // The run is resumed first, so that the last check can tell a refused pause from one left
    // over.
    t.Press("Canvas/DeathButtons/Resume");
    run.Death();
    PlayerMovementNew::PauseForApp();
    EXPECT_FALSE(run.Paused) << "never while dying";
}

// Nothing later in a run (pause, death, revive, restart) starts the music the setting keeps off.
TEST(RunMusicTest, PlaysThroughTheRunOnlyWhenTheSettingIsOn) {
    for (bool music : {false, true}) {
        TestWorld t;
        t.StartMenu();
        t.Profile().PlayMusic = music;
        PlayerMovementNew& run = t.StartRun();
        auto backKey = [&] {
            t.world.GetInput().KeyDown(Key::Back);
            t.Frames(1);
            t.world.GetInput().KeyUp(Key::Back);
        };
        // Counts how often the run's music was started. IsPlaying alone would miss a track that
        // was begun again after a pause or a revive.
        auto runMusicStarts = [] {
            std::size_t n = 0;
            for (const AudioDevice::PlayRecord& r : AudioDevice::Current().Log()) n += r.Clip == "run_loop";
            return n;
        };
        EXPECT_EQ(run.MusicAudio->IsPlaying(), music);
        backKey();
        t.Press("Canvas/DeathButtons/Resume");
        run.Death();
        // Just over the one second for which the death panel waits out of sight.
        t.RunFor(1.05);
        t.Press("Canvas/DeathButtons/FreeRevive");
        t.RunFor(2);
        EXPECT_EQ(run.MusicAudio->IsPlaying(), music);
        EXPECT_EQ(runMusicStarts(), music ? 1u : 0u);
        backKey();
        t.Press("Canvas/DeathButtons/Restart");
        t.Frames(2);
        // The run is asked for afresh, because the reference above belongs to the run before the
        // restart.
        EXPECT_EQ(t.Run().MusicAudio->IsPlaying(), music) << "the restarted run";
        EXPECT_EQ(runMusicStarts(), music ? 2u : 0u);
    }
}

}  // namespace
}  // namespace hd
