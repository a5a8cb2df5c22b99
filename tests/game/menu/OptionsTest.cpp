// The options panel: the joystick-size label, the sound and music switches, opening it, and the
// menu music following the profile that the start-up settles.
#include <gtest/gtest.h>

#include "game/menu/MenuTestKit.h"
#include "platform/audio/AudioSource.h"
#include "platform/storage/FileStore.h"
#include "platform/ui/Scrollbar.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "profile/PlayerSaveFormat.h"
#include "profile/SaveAndLoad.h"

namespace hd {
namespace {

// Works the options panel by presses and taps, then compares the profile, the widgets and the log
// of played sounds, which must agree. Opening the panel can itself click, so a test clears the log
// before the press when it judges the opening, and after it when it judges a single option. Option
// changes stay in memory until Back leaves the panel and saves them. The last suite stores a
// profile first and checks the music after the start-up. The constant is the part of the
// scrollbar's track that its handle fills, which TapScrollbarAt needs to turn a value into a
// point.
constexpr float SizeHandleShare = 0.15f;

AudioSource& Music(TestWorld& t) { return *t.world.Find("Main Camera")->Get<AudioSource>(); }

// Counts starts since the log was last cleared. IsPlaying alone cannot tell music that was
// restarted from music that played on.
std::size_t MusicStarts() {
    std::size_t n = 0;
    for (const AudioDevice::PlayRecord& r : AudioDevice::Current().Log()) n += r.Source == "Main Camera";
    return n;
}

struct SizeCase {
    float value;
    const char* label;
};

// GoogleTest finds this by the argument's namespace and uses it to name the case in its output, in
// place of raw bytes.
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.value; }

class JoystickSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(JoystickSizeTest, DraggingSetsTheSizeAndTheLabelSilently) {
    TestWorld t;
    t.StartMenu();
    t.Press("Canvas/Main/Options");
    t.audio.ClearLog();
    // For 0.333 the tap lands at 0.075 + 0.333 * 0.85, about 0.358 of the track's width, because
    // the handle's centre can only travel over the 85% that the handle leaves free.
    TapScrollbarAt(t, "Canvas/Options/JoystickSize", GetParam().value, SizeHandleShare);
    EXPECT_NEAR(Menu(t).JoystickSizeSlider->Value(), GetParam().value, 1e-4);
    // The slider runs from 0 to 1 and the stored size from 1 to 2, so 0.333 is stored as 1.333 and
    // shown as 133%. The tolerance covers the float steps from value to screen point and back.
    EXPECT_NEAR(t.Profile().JoystickSize, 1 + GetParam().value, 1e-4);
    EXPECT_EQ(Menu(t).JoystickSizeText->Value(), GetParam().label);
    EXPECT_TRUE(MenuSoundsPlayed().empty());
}

INSTANTIATE_TEST_SUITE_P(Values, JoystickSizeTest,
                         ::testing::Values(SizeCase{0, "100%"}, SizeCase{0.333f, "133%"}, SizeCase{1, "200%"}));

TEST(JoystickSizeLabelTest, NearestWholePercentWithHalvesToEven) {
    EXPECT_EQ(MainMenu::SizeLabel(133.3f), "133%");
    // Both halves go to the even neighbour: 133.5 up to 134 and 132.5 down to 132. Rounding halves
    // upwards would give 133 for the second.
    EXPECT_EQ(MainMenu::SizeLabel(133.5f), "134%");
    EXPECT_EQ(MainMenu::SizeLabel(132.5f), "132%");
    EXPECT_EQ(MainMenu::SizeLabel(199.6f), "200%");
}

TEST(OptionsTest, OpeningShowsAStoredSizeOfOneSeventyFive) {
    TestWorld t;
    t.StartMenu();
    // The size is changed after the menu has started, so the panel must read the profile when it
    // opens and not keep what it saw at scene load.
    t.Profile().JoystickSize = 1.75f;
    t.Press("Canvas/Main/Options");
    EXPECT_FLOAT_EQ(Menu(t).JoystickSizeSlider->Value(), 0.75f);
    EXPECT_EQ(Menu(t).JoystickSizeText->Value(), "175%");
}

struct OpeningCase {
    bool sound, music, joystick;
    // Clicks expected from the opening press itself: one with sound on, none with sound off.
    std::size_t clicks;
};

void PrintTo(const OpeningCase& c, std::ostream* os) { *os << "sound " << c.sound << " music " << c.music; }

class OpeningTest : public ::testing::TestWithParam<OpeningCase> {};

// The toggles are set from the profile without running their change handlers.
TEST_P(OpeningTest, OneClickAtMostAndTheMusicIsNotRestarted) {
    const OpeningCase& c = GetParam();
    TestWorld t;
    t.StartMenu();
    SaveAndLoad& p = t.Profile();
    p.PlaySound = c.sound;
    p.PlayMusic = c.music;
    p.UsingJoystick = c.joystick;
    // Writing the fields runs no handler, so the music can still be playing while PlayMusic is
    // false. The state before the press is therefore what must be kept, not the value in the
    // profile.
    bool musicWasPlaying = Music(t).IsPlaying();
    t.audio.ClearLog();
    t.Press("Canvas/Main/Options");
    EXPECT_EQ(Clicks(), c.clicks);
    EXPECT_EQ(MusicStarts(), 0u);
    EXPECT_EQ(Music(t).IsPlaying(), musicWasPlaying);
    MainMenu& menu = Menu(t);
    EXPECT_EQ(menu.PlaySoundT->IsOn(), c.sound);
    EXPECT_EQ(menu.PlayMusicT->IsOn(), c.music);
    EXPECT_EQ(menu.UseJoystickT->IsOn(), c.joystick);
    EXPECT_EQ(t.Count("save"), 0u) << "only leaving the options saves";
}

// The second case has sound on with music and joystick off, so a handler run by setting a toggle
// could show as an extra click or a change in the music.
INSTANTIATE_TEST_SUITE_P(Profiles, OpeningTest,
                         ::testing::Values(OpeningCase{true, true, true, 1}, OpeningCase{true, false, false, 1},
                                           OpeningCase{false, true, true, 0}));

TEST(OptionsTest, SoundOffIsSilentAndSoundOnClicksOnce) {
    TestWorld t;
    t.StartMenu();
    t.Press("Canvas/Main/Options");
    t.audio.ClearLog();
    t.Press("Canvas/Options/PlaySound");
    EXPECT_FALSE(t.Profile().PlaySound);
    // The new setting already counts for the press that makes it: switching off is silent, and
    // switching on again gives the single click below.
    EXPECT_TRUE(MenuSoundsPlayed().empty());
    t.Press("Canvas/Options/PlaySound");
    EXPECT_TRUE(t.Profile().PlaySound);
    EXPECT_EQ(Clicks(), 1u);
    // The total is checked beside the clicks, so a sound with another name would not slip by.
    EXPECT_EQ(MenuSoundsPlayed().size(), 1u);
}

TEST(OptionsTest, MusicOffStopsAtOnceAndOnStartsItAgain) {
    TestWorld t;
    t.StartMenu();
    ASSERT_TRUE(Music(t).IsPlaying());
    t.Press("Canvas/Main/Options");
    t.audio.ClearLog();
    t.Press("Canvas/Options/PlayMusic");
    EXPECT_FALSE(t.Profile().PlayMusic);
    EXPECT_FALSE(Music(t).IsPlaying());
    // Sound effects are still on, so the press clicks although it stops the music.
    EXPECT_EQ(Clicks(), 1u);
    t.Press("Canvas/Options/PlayMusic");
    EXPECT_TRUE(t.Profile().PlayMusic);
    EXPECT_TRUE(Music(t).IsPlaying());
    // The log was cleared while the music was already playing, so this one start comes from
    // switching it back on.
    EXPECT_EQ(MusicStarts(), 1u);
}

TEST(OptionsTest, LeavingSavesTheChangedOptions) {
    TestWorld t;
    t.StartMenu();
    t.Press("Canvas/Main/Options");
    t.Press("Canvas/Options/UseJoystick");
    EXPECT_FALSE(t.Profile().UsingJoystick);
    EXPECT_EQ(t.Count("save"), 0u) << "no option handler saves by itself";
    t.Press("Canvas/Options/Back");
    EXPECT_EQ(t.Count("save"), 1u);
    // The file is read back from disk because the save event alone does not show which value was
    // written.
    auto bytes = ReadFileLimited(t.Profile().SavePath(), 1 << 20, nullptr);
    ASSERT_TRUE(bytes);
    EXPECT_FALSE(ReadPlayerSaveFile(*bytes)->UsingJoystick);
}

struct StartUpCase {
    bool fromCloud;
    bool playMusic;
};

void PrintTo(const StartUpCase& c, std::ostream* os) { *os << (c.fromCloud ? "cloud" : "file") << ", music " << c.playMusic; }

class MusicAtStartUpTest : public ::testing::TestWithParam<StartUpCase> {};

// The music starter runs before the profile is known; the settled profile then decides.
TEST_P(MusicAtStartUpTest, FollowsTheSettledProfile) {
    const StartUpCase& c = GetParam();
    TestWorld t;
    PlayerSave stored;
    stored.PlayMusic = c.playMusic;
    // For the cloud the same 30 seconds are also given beside the data, so the record and its
    // description agree.
    stored.PlayTimeSeconds = 30;
    if (c.fromCloud) {
        // The cloud copy is JSON text, while the local file uses the format of
        // WritePlayerSaveFile, so the two sources pass through different readers.
        std::string json = WritePlayerSaveJson(stored);
        t.services.CloudData = std::vector<uint8_t>(json.begin(), json.end());
        t.services.CloudPlayedSeconds = 30;
    } else {
        ASSERT_TRUE(WriteFileAtomically(t.dataDir.string() + SaveAndLoad::SaveFileName, WritePlayerSaveFile(stored), nullptr));
    }
    t.StartMenu(c.fromCloud);
    // The source is asserted first, since the music checks would say little about a case whose
    // profile came from somewhere else.
    ASSERT_EQ(t.Names("load", "source"), std::vector<std::string>{c.fromCloud ? "cloud" : "file"});
    // With music off the log still shows one start: the starter had begun playing, and the settled
    // profile then stopped it.
    EXPECT_EQ(Music(t).IsPlaying(), c.playMusic);
    EXPECT_EQ(MusicStarts(), 1u) << "started once by the starter, never restarted";
}

INSTANTIATE_TEST_SUITE_P(Sources, MusicAtStartUpTest,
                         ::testing::Values(StartUpCase{false, false}, StartUpCase{false, true}, StartUpCase{true, false},
                                           StartUpCase{true, true}));

}  // namespace
}  // namespace hd
