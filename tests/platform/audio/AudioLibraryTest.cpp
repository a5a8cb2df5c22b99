// Clip lengths read from files the test writes, the one-line reports, and device fallback.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/audio/AudioLibrary.h"
#include "platform/audio/AudioSource.h"
#include "platform/scene/World.h"

namespace hd {
namespace {

namespace fs = std::filesystem;

// Describes one test WAV. WriteAssets fills it by position, so the order of the fields matters.
// The clip lasts Frames / Rate seconds, whatever the channels and bits.
struct WavSpec {
    int Rate = 22050;
    int Channels = 1;
    int Bits = 16;
    int Frames = 0;
    bool OddChunkBeforeData = false;  // a LIST chunk of odd size, padded
    bool StreamedSize = false;        // data size left as the 0xFFFFFFFF placeholder
};

// Appends the low byte first, as RIFF files store numbers: 16 becomes the bytes 10 00 00 00 in
// hex.
void Put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i) & 0xff);
}
void Put16(std::string& s, uint16_t v) {
    s += static_cast<char>(v & 0xff);
    s += static_cast<char>(v >> 8);
}

void WriteFile(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

void WriteWav(const fs::path& file, const WavSpec& w) {
    // Bytes in one frame over all channels: 16-bit stereo gives 2 * 16 / 8 = 4, so 11025 frames
    // take 44100 bytes.
    uint32_t blockAlign = static_cast<uint32_t>(w.Channels * w.Bits / 8);
    uint32_t dataSize = blockAlign * static_cast<uint32_t>(w.Frames);
    // The RIFF size counts what follows the size field, so the body starts at "WAVE" and the outer
    // header is put in front once the length is known.
    std::string body = "WAVEfmt ";
    // A plain PCM format chunk holds 16 bytes, and the format tag 1 after it means PCM.
    Put32(body, 16);
    Put16(body, 1);
    Put16(body, static_cast<uint16_t>(w.Channels));
    Put32(body, static_cast<uint32_t>(w.Rate));
    Put32(body, static_cast<uint32_t>(w.Rate) * blockAlign);
    Put16(body, static_cast<uint16_t>(blockAlign));
    Put16(body, static_cast<uint16_t>(w.Bits));
    if (w.OddChunkBeforeData) {
        body += "LIST";
        // The stated size leaves out the padding byte. A reader that skips just 3 bytes lands on
        // the pad and misses the data chunk. The zero is added as a char, because a literal
        // "abc\0" would be cut at its zero.
        Put32(body, 3);
        body += std::string("abc") + '\0';
    }
    body += "data";
    // The samples written below keep their real count in either case, so with the placeholder the
    // length can come only from the bytes actually in the file.
    Put32(body, w.StreamedSize ? 0xffffffffu : dataSize);
    body += std::string(dataSize, '\0');
    std::string riff = "RIFF";
    Put32(riff, static_cast<uint32_t>(body.size()));
    WriteFile(file, riff + body);
}

// Taken from this source file's own path, so the sample need not be copied into the temporary
// folder's layout by hand.
const fs::path ToneOgg = fs::path(__FILE__).parent_path() / "data" / "tone.ogg";  // 1 s at 22050 Hz

class AudioLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "hd_audio_XXXXXX").string();
        // mkdtemp replaces the X's in the buffer itself, so pattern holds the real folder name
        // only after this call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        // The old log output is kept before it is replaced, so that TearDown can put it back.
        SDL_LogGetOutputFunction(&previousOutput, &previousData);
        // SDL takes a plain function pointer, so the lambda captures nothing and gets the fixture
        // through the user data.
        SDL_LogSetOutputFunction(
            [](void* self, int, SDL_LogPriority, const char* message) {
                static_cast<AudioLibraryTest*>(self)->logged.emplace_back(message);
            },
            this);
    }
    // The library's clips outlive a test unless unloaded here. The log output must go back before
    // the fixture is destroyed, since the callback writes into its logged vector.
    void TearDown() override {
        AudioLibrary::Unload();
        SDL_LogSetOutputFunction(previousOutput, previousData);
        fs::remove_all(dir);
    }
    // Counts lines, not occurrences: a line with the word in it twice adds one.
    int LinesMentioning(const std::string& word) const {
        int n = 0;
        for (const std::string& line : logged) n += line.find(word) != std::string::npos;
        return n;
    }
    // Each length is frames over rate, such as 11025 / 44100 = 0.25 s for step. The last two files
    // must yield no clip: one has the RIFF and WAVE tags but no format or data chunk, the other is
    // no audio file.
    void WriteAssets() {
        WriteWav(dir / "sounds" / "click_0.wav", {22050, 1, 16, 11025});
        WriteWav(dir / "sounds" / "steps" / "step.wav", {44100, 2, 16, 11025, true});
        WriteWav(dir / "sounds" / "Shout.WAV", {11025, 1, 8, 11025});
        WriteWav(dir / "sounds" / "siren.wav", {44100, 1, 16, 4410, false, true});
        WriteWav(dir / "music" / "menu_loop.wav", {8000, 2, 8, 16000});
        fs::copy_file(ToneOgg, dir / "music" / "wind.ogg");
        WriteFile(dir / "sounds" / "broken.wav", "RIFF....WAVEjunk");
        WriteFile(dir / "sounds" / "notes.txt", "not a sound");
    }

    fs::path dir;
    std::vector<std::string> logged;
    SDL_LogOutputFunction previousOutput = nullptr;
    void* previousData = nullptr;
};

TEST_F(AudioLibraryTest, LengthsComeFromTheFileHeaders) {
    WriteAssets();
    AudioLibrary::Load(dir.string(), false);
    struct Case {
        std::string Name;
        float Length;
    };
    const std::vector<Case> cases = {
        {"click_0", 0.5f},    // 16-bit mono
        {"step", 0.25f},      // stereo, in a subfolder, after a padded chunk
        {"Shout", 1.0f},      // 8-bit, upper-case extension
        {"siren", 0.1f},      // placeholder size: the file decides
        {"menu_loop", 2.0f},  // from the music folder
        {"wind", 1.0f},       // Ogg Vorbis
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const AudioClip* clip = AudioLibrary::Find(c.Name);
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->Name, c.Name);
        EXPECT_NEAR(clip->Length, c.Length, 1e-4f);
        EXPECT_EQ(clip->Chunk, nullptr);
    }
    EXPECT_EQ(AudioLibrary::Find("broken"), nullptr);
    EXPECT_EQ(AudioLibrary::Find("notes"), nullptr);
    // The failed lookup above may log the bare name too, so the search includes the extension to
    // count the loading report alone.
    EXPECT_EQ(LinesMentioning("broken.wav"), 1);
}

TEST_F(AudioLibraryTest, MissingFoldersAndNamesCostOneLineEach) {
    AudioLibrary::Load((dir / "nowhere").string(), true);
    EXPECT_EQ(LinesMentioning("sounds"), 1);
    EXPECT_EQ(LinesMentioning("music"), 1);
    EXPECT_EQ(AudioLibrary::Find("explosion"), nullptr);
    // The second lookup is deliberate: a name asked for again must not add another line.
    EXPECT_EQ(AudioLibrary::Find("explosion"), nullptr);
    EXPECT_EQ(LinesMentioning("explosion"), 1);

    World world;
    AudioSource& s = world.Create("Speaker").Add<AudioSource>();
    // The clip is null here, and Play must leave the source stopped rather than fail.
    s.Clip = AudioLibrary::Find("explosion");
    s.Play();
    EXPECT_FALSE(s.IsPlaying());
}

TEST_F(AudioLibraryTest, LoadingAgainReplacesTheClips) {
    WriteWav(dir / "sounds" / "old.wav", {22050, 1, 16, 100});
    AudioLibrary::Load(dir.string(), false);
    ASSERT_NE(AudioLibrary::Find("old"), nullptr);
    // With the file gone, "old" could be found after the second Load only if clips were merged
    // instead of replaced.
    fs::remove(dir / "sounds" / "old.wav");
    WriteWav(dir / "sounds" / "new.wav", {22050, 1, 16, 100});
    AudioLibrary::Load(dir.string(), false);
    EXPECT_EQ(AudioLibrary::Find("old"), nullptr);
    EXPECT_NE(AudioLibrary::Find("new"), nullptr);
}

// SDL reads the driver from this hint when the audio subsystem starts.
class DriverHint {
public:
    // Must be constructed before the device is opened. Declared first in a test, it is also
    // destroyed after the device.
    explicit DriverHint(const char* driver) { SDL_SetHint(SDL_HINT_AUDIODRIVER, driver); }
    ~DriverHint() { SDL_ResetHint(SDL_HINT_AUDIODRIVER); }
};

TEST_F(AudioLibraryTest, UnavailableOutputFallsBackToSilence) {
    DriverHint hint("no_such_driver");
    World world;
    world.GameClock().SetFixedStep(0.1);
    AudioDevice device;
    EXPECT_FALSE(device.Open(false));
    EXPECT_TRUE(device.Silent());
    EXPECT_EQ(LinesMentioning("silently"), 1);

    WriteAssets();
    AudioLibrary::Load(dir.string(), true);
    const AudioClip* click = AudioLibrary::Find("click_0");
    ASSERT_NE(click, nullptr);
    EXPECT_EQ(click->Chunk, nullptr) << "nothing to decode for";
    AudioSource& s = world.Create("Button").Add<AudioSource>();
    s.Clip = click;
    s.Play();
    EXPECT_TRUE(s.IsPlaying());
    // Six steps of 0.1 s pass the clip's 0.5 s, so the source ends by the world's clock with no
    // mixer to report it.
    for (int i = 0; i < 6; ++i) world.Frame(0);
    EXPECT_FALSE(s.IsPlaying());
}

TEST_F(AudioLibraryTest, DummyOutputDecodesAndPlaysThroughTheMixer) {
    DriverHint hint("dummy");
    World world;
    world.GameClock().SetFixedStep(0.1);
    AudioDevice device;
    if (!device.Open(false)) GTEST_SKIP() << "the dummy driver is not available here";
    EXPECT_FALSE(device.Silent());

    WriteAssets();
    AudioLibrary::Load(dir.string(), true);
    // Nothing is decoded until it plays; then it is, once, and plays at once.
    for (const char* name : {"click_0", "step", "menu_loop", "wind"}) {
        const AudioClip* clip = AudioLibrary::Find(name);
        ASSERT_NE(clip, nullptr) << name;
        EXPECT_EQ(clip->Chunk, nullptr) << name;
        // Samples fills the clip's Chunk on the first call, and the second call below must return
        // the same pointer instead of decoding again.
        Mix_Chunk* samples = AudioLibrary::Samples(*clip);
        EXPECT_NE(samples, nullptr) << name;
        EXPECT_EQ(clip->Chunk, samples) << name;
        EXPECT_EQ(AudioLibrary::Samples(*clip), samples) << name;
    }
    // Shout was left out of the loop above, so its Chunk is still empty and Play itself has to
    // decode it.
    AudioSource& shout = world.Create("Shout").Add<AudioSource>();
    shout.Clip = AudioLibrary::Find("Shout");
    shout.Play();
    EXPECT_NE(shout.Clip->Chunk, nullptr) << "decoded by its first play";
    // Channel -1 asks for the number of channels playing; decoding the clips above started none.
    EXPECT_EQ(Mix_Playing(-1), 1) << "and heard in the mixer";
    AudioSource& music = world.Create("Music").Add<AudioSource>();
    music.Clip = AudioLibrary::Find("menu_loop");
    music.Loop = music.IsMusic = true;
    music.Play();
    // Asks for more one-shots than there are channels, so some find none free; the looping music
    // must survive that.
    for (int i = 0; i < AudioDevice::Channels + 4; ++i) music.PlayOneShot(AudioLibrary::Find("click_0"));
    // 30 steps of 0.1 s make 3 s, longer than the 2 s clip, so music still playing afterwards
    // shows that it loops.
    for (int i = 0; i < 30; ++i) world.Frame(0);
    EXPECT_TRUE(music.IsPlaying());
    music.Stop();
    EXPECT_FALSE(music.IsPlaying());
    // The samples are released while the mixer is still open. TearDown unloads once more, so a
    // repeated Unload has to be harmless.
    AudioLibrary::Unload();
    device.Close();
    EXPECT_TRUE(device.Silent());
}

// The rate and channel count of an Ogg Vorbis file, from its identification header.
struct StoredFormat {
    int Rate = 0;
    int Channels = 0;
};

// Returns zeros for a file that is not Ogg Vorbis or is too short to fill the buffer, which then
// fails the comparison with the mixer's format.
StoredFormat OggFormat(const fs::path& file) {
    constexpr std::size_t PageHeader = 27;
    std::ifstream in(file, std::ios::binary);
    // Room for the fixed page header, the longest segment table (255 entries) and the first 16
    // bytes of the packet, which end with the rate.
    std::string head(PageHeader + 255 + 16, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    // Byte 26 holds the number of segment table entries, and the packet follows the table: one
    // entry puts it at 28. The unsigned cast keeps counts above 127 from turning negative.
    std::size_t packet = PageHeader + static_cast<unsigned char>(head[26]);
    if (!in || head.compare(0, 4, "OggS") != 0 || head.compare(packet, 7, "\x01vorbis") != 0) return {};
    auto byte = [&](std::size_t at) { return static_cast<uint32_t>(static_cast<unsigned char>(head[packet + at])); };
    // The rate is stored low byte first: hex 22 56 00 00 is 34 + 86 * 256 = 22050.
    return {static_cast<int>(byte(12) | byte(13) << 8 | byte(14) << 16 | byte(15) << 24), static_cast<int>(byte(11))};
}

// The mixer runs in the format the game's own sounds are stored in (Ogg Vorbis, decoded to 16-bit
// samples): a clip in any other rate or channel count is converted when loaded, a resampling pass at
// every start.
TEST_F(AudioLibraryTest, TheMixerTakesTheGamesSoundsAsTheyAreStored) {
    DriverHint hint("dummy");
    AudioDevice device;
    if (!device.Open(false)) GTEST_SKIP() << "the dummy driver is not available here";
    int rate = 0, channels = 0;
    Uint16 format = 0;
    // Asks the mixer what it really opened with, and returns 0 if it is not open.
    ASSERT_NE(Mix_QuerySpec(&rate, &format, &channels), 0);
    EXPECT_EQ(format, AUDIO_S16SYS);
    int files = 0;
    for (const fs::path& folder : {fs::path(HD_ASSET_DIR) / "sounds", fs::path(HD_ASSET_DIR) / "music"}) {
        // Does not descend into subfolders; a folder in here would itself fail the extension
        // check.
        for (const fs::directory_entry& file : fs::directory_iterator(folder)) {
            SCOPED_TRACE(file.path().string());
            EXPECT_EQ(file.path().extension(), ".ogg");
            StoredFormat stored = OggFormat(file.path());
            EXPECT_EQ(stored.Rate, rate);
            EXPECT_EQ(stored.Channels, channels);
            ++files;
        }
    }
    // Without this, empty folders would pass with nothing compared.
    EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace hd
