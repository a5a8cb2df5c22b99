// Bookkeeping of plays on the silent device: lengths on the game clock, stops, loops, one-shots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/audio/AudioSource.h"
#include "platform/scene/World.h"

namespace hd {
namespace {

// Plays clips that have only a name and a length on a silent AudioDevice, and checks what the
// sources and the device report as the game clock moves. The clock advances 0.1 s per
// World::Frame, so a play's end depends on the number of frames and not on real time. Sources
// start and stop plays, while the device counts those still running and logs each start. The tests
// read both sides, because one-shots show up in the device's count but not in the source's
// IsPlaying.
class AudioSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        world.GameClock().SetFixedStep(0.1);
        EXPECT_FALSE(device.Open(true));
        EXPECT_TRUE(device.Silent());
    }
    AudioSource& Source(const std::string& name, const AudioClip* clip, bool loop = false) {
        // Created under the hud object, which is why the log names a source as "Hud/Zombie".
        AudioSource& s = world.Create(name, &hud).Add<AudioSource>();
        s.Clip = clip;
        s.Loop = loop;
        return s;
    }
    void Advance(double seconds) {
        // The added 0.5 rounds to the nearest frame. 0.6 - 0.4 comes out slightly below 0.2 in
        // floating point and would otherwise be cut to one frame instead of two.
        for (int i = 0; i < static_cast<int>(seconds * 10 + 0.5); ++i) world.Frame(0);
    }

    World world;
    AudioDevice device;
    // Needs the world above it, since members are initialised in the order of declaration.
    SceneObject& hud = world.Create("Hud");
    AudioClip click{"click_0", nullptr, 0.5f};
    AudioClip thud{"thud", nullptr, 0.3f};
};

TEST_F(AudioSourceTest, IsPlayingFollowsTheClipLengthOnTheGameClock) {
    struct Case {
        std::string Name;
        bool Loop;
        float Length;
        std::vector<std::pair<double, bool>> Checks;  // seconds since the play, playing?
    };
    // The checks stay a frame away from the end, at 0.4 and 0.6 for a 0.5 s clip, so rounding in
    // the summed steps cannot tip them.
    const std::vector<Case> cases = {
        {"plays its length", false, 0.5f, {{0, true}, {0.4, true}, {0.6, false}, {3, false}}},
        {"a loop never runs out", true, 0.5f, {{0, true}, {0.6, true}, {60, true}}},
        {"an unknown length is over at once", false, 0, {{0, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        AudioClip clip{"clip", nullptr, c.Length};
        AudioSource& s = Source(c.Name, &clip, c.Loop);
        EXPECT_FALSE(s.IsPlaying());
        s.Play();
        double elapsed = 0;
        for (auto [at, playing] : c.Checks) {
            Advance(at - elapsed);
            elapsed = at;
            EXPECT_EQ(s.IsPlaying(), playing) << at << " s after the play";
        }
        // The clip is local to this pass of the loop while its source lives on in the world, so
        // the play is ended first.
        s.Stop();
    }
}

TEST_F(AudioSourceTest, StopEndsAndPlayRestartsTheClip) {
    AudioSource& s = Source("Button", &click);
    s.Play();
    s.Stop();
    EXPECT_FALSE(s.IsPlaying());
    EXPECT_EQ(device.PlayingCount(), 0u);

    s.Play();
    Advance(0.4);
    s.Play();  // from the top: 0.5 s more
    // Now 0.8 s after the first play, which would have ended at 0.5, but only 0.4 s after the
    // restart. The next 0.2 s take the restart past its end.
    Advance(0.4);
    EXPECT_TRUE(s.IsPlaying());
    EXPECT_EQ(device.PlayingCount(), 1u) << "the restart replaces the first play";
    Advance(0.2);
    EXPECT_FALSE(s.IsPlaying());

    AudioSource& loop = Source("Music", &click, true);
    loop.Play();
    Advance(2);
    loop.Stop();
    EXPECT_FALSE(loop.IsPlaying());
}

TEST_F(AudioSourceTest, OneShotsOverlapAndLeaveTheSourcesOwnClipAlone) {
    AudioSource& s = Source("Zombie", &click, true);
    device.ClearLog();
    s.PlayOneShot(&thud);
    Advance(0.1);
    s.PlayOneShot(&thud);
    EXPECT_FALSE(s.IsPlaying());
    EXPECT_EQ(device.PlayingCount(), 2u);

    s.Play();
    s.Stop();
    EXPECT_EQ(device.PlayingCount(), 2u) << "stopping the source's clip leaves its one-shots";
    // The one-shots began at 0 and 0.1 s and last 0.3 s, so both are over by 0.5 s.
    Advance(0.4);
    EXPECT_EQ(device.PlayingCount(), 0u);

    // Two one-shots and one play; the stop adds no entry.
    ASSERT_EQ(device.Log().size(), 3u);
    const auto& log = device.Log();
    EXPECT_EQ(log[0].Clip, "thud");
    EXPECT_EQ(log[0].Source, "Hud/Zombie");
    EXPECT_FALSE(log[0].Loop);
    EXPECT_NEAR(log[1].Time - log[0].Time, 0.1, 1e-9);
    EXPECT_EQ(log[2].Clip, "click_0");
    EXPECT_TRUE(log[2].Loop);
}

TEST_F(AudioSourceTest, DestroyedSourceStopsItsClipButNotItsOneShots) {
    SceneObject& gate = world.Create("Gate");
    AudioSource& s = gate.Add<AudioSource>();
    s.Clip = &click;
    s.Loop = true;
    s.Play();
    s.PlayOneShot(&thud);
    world.Destroy(gate);
    // Destruction takes effect in the frame. The clip loops, so it would not have ended by itself;
    // the one play left is the one-shot.
    world.Frame(0);
    EXPECT_EQ(device.PlayingCount(), 1u);
    Advance(0.3);
    EXPECT_EQ(device.PlayingCount(), 0u);
}

TEST_F(AudioSourceTest, MissingClipPlaysNothing) {
    AudioSource& s = Source("Empty", nullptr);
    device.ClearLog();
    s.Play();
    s.PlayOneShot(nullptr);
    EXPECT_FALSE(s.IsPlaying());
    s.Stop();
    EXPECT_TRUE(device.Log().empty());
    EXPECT_EQ(device.PlayingCount(), 0u);
}

TEST_F(AudioSourceTest, LogKeepsTheMostRecentPlays) {
    AudioSource& s = Source("Gun", &click);
    // Runs from 0 up to and including LogLimit, one play more than fits, so the oldest entry has
    // to go and the newest must stay.
    for (std::size_t i = 0; i <= AudioDevice::LogLimit; ++i) {
        thud.Name = "shot_" + std::to_string(i);
        s.PlayOneShot(&thud);
    }
    EXPECT_LE(device.Log().size(), AudioDevice::LogLimit);
    EXPECT_EQ(device.Log().back().Clip, "shot_" + std::to_string(AudioDevice::LogLimit));
}

// Uses no fixture, so the test opens no device of its own and Current has to supply one. Its log
// may hold plays from elsewhere, hence the look at the last entry only.
TEST(AudioDeviceCurrent, WithoutADeviceSourcesUseASilentOne) {
    World world;
    AudioClip clip{"beep", nullptr, 1};
    AudioSource& s = world.Create("Beeper").Add<AudioSource>();
    s.Clip = &clip;
    s.Play();
    EXPECT_TRUE(AudioDevice::Current().Silent());
    EXPECT_TRUE(s.IsPlaying());
    EXPECT_EQ(AudioDevice::Current().Log().back().Source, "Beeper");
}

}  // namespace
}  // namespace hd
