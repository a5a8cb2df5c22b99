// The real binary through input scripts: start-up, the walk into a run, death, saving, bad input.
#include <gtest/gtest.h>

#include <SDL_image.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "GameRun.h"

namespace hd {
namespace {

// Drives whole runs of the game and judges them by exit status, trace events, the error text and
// the files left on disk. A script waits for an event with "on" and then acts at times counted
// from it, so the steps don't depend on how long loading or a fight takes. Each test has its own
// GameRunner and so starts with an empty data folder, while runs inside one test share it, which
// the save and cache tests rely on. Bad options, scripts and paths go through one table of cases
// with a common check.
TEST(ScenarioTest, WalkFromTheMenuIntoARunAndDrawIt) {
    GameRunner runner;
    std::string shot = (runner.Dir() / "walk.png").string();
    GameRun run = runner.Run("on load\n0.5 press Canvas/Main/Play\non scene\n0.5 down 1 450 450\n0.6 move 1 560 470\n"
                             "6.0 move 1 520 560\n8.0 quit\n",
                             {"--screenshot", shot});
    ASSERT_EQ(run.Status, 0) << run.Errors;
    auto scenes = run.All("scene");
    ASSERT_EQ(scenes.size(), 2u);
    EXPECT_EQ(scenes[0]["index"], 0);
    EXPECT_EQ(scenes[1]["index"], 1);
    SDL_Surface* image = IMG_Load(shot.c_str());
    ASSERT_NE(image, nullptr);
    // The size comes from the --window 480x270 that GameRunner::Start passes, so the two have to
    // change together.
    EXPECT_EQ(image->w, 480);
    EXPECT_EQ(image->h, 270);
    SDL_FreeSurface(image);
    EXPECT_EQ(run.Sequence().back(), "quit");
}

// How long the player lives is not fixed here, so the expected score and achievements are worked
// out from the survival time and coins in the death event itself.
TEST(ScenarioTest, StandingStillUntilAZombieArrivesReportsOneDeathAndItsScore) {
    GameRunner runner;
    GameRun run = runner.Run("on load\n0.5 press Canvas/Main/Play\non death\n1.5 quit\n", {"--services", "offline"});
    ASSERT_EQ(run.Status, 0) << run.Errors;
    auto deaths = run.All("death");
    ASSERT_EQ(deaths.size(), 1u);
    float s = deaths[0]["survival"].get<float>();
    // The product is kept in a float before the cast drops the fraction: 12.37 seconds give 123.7
    // and a score of 123. Working in double could land on the other side of a whole tenth.
    float tenths = s * 10.0f;
    auto scores = run.All("score");
    ASSERT_EQ(scores.size(), 1u);
    EXPECT_EQ(scores[0]["score"].get<int64_t>(), static_cast<int64_t>(tenths));
    std::vector<std::string> expected;
    // The comparison below includes order: longest survival first, then coins from the smallest
    // threshold up. Lower tiers come along with higher ones, so 130 seconds expect expert and then
    // survivalist. The times count from exactly 60, 120 and 180, while the coins must exceed their
    // limits.
    if (s >= 180) expected.push_back("achievement_master_survivalist");
    if (s >= 120) expected.push_back("achievement_expert_survivalist");
    if (s >= 60) expected.push_back("achievement_survivalist");
    int coins = deaths[0]["coins"].get<int>();
    if (coins > 25) expected.push_back("achievement_treasure_pile");
    if (coins > 50) expected.push_back("achievement_treasure_chest");
    if (coins > 100) expected.push_back("achievement_treasure_vault");
    std::vector<std::string> got;
    for (const auto& a : run.All("achievement")) got.push_back(a["id"]);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(coins, 0) << "standing still: zombies drop no coins";
}

TEST(ScenarioTest, QuittingSavesTheProfileOnceAndTheNextStartLoadsIt) {
    GameRunner runner;
    GameRun first = runner.Run("on load\n0.5 quit\n", {"--services", "offline"});
    ASSERT_EQ(first.Status, 0) << first.Errors;
    EXPECT_EQ(first.All("save").size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(runner.Dir() / "data" / "HarrowduskSaveTest4.dat"));
    // The same runner means the same data folder, so this start finds the file that the first run
    // saved.
    GameRun second = runner.Run("on load\n0.5 quit\n", {"--services", "offline"});
    ASSERT_EQ(second.All("load").size(), 1u);
    EXPECT_EQ(second.All("load")[0]["source"], "file");
}

// The sprites' atlas cache goes where it is asked to, out of the data folder (the browser keeps it
// in a store of its own), and is made where it is missing.
TEST(ScenarioTest, TheAtlasCacheLivesInTheCacheFolderWhenOneIsGiven) {
    GameRunner runner;
    // Two levels that don't exist yet, so the game has to create the parent folder as well.
    const std::filesystem::path cache = runner.Dir() / "cache" / "made";
    GameRun run = runner.Run("on load\n0.2 quit\n", {"--services", "offline", "--cache-dir", cache.string()});
    ASSERT_EQ(run.Status, 0) << run.Errors;
    EXPECT_TRUE(std::filesystem::is_regular_file(cache / "sprite-atlas.cache"));
    EXPECT_FALSE(std::filesystem::exists(runner.Dir() / "data" / "sprite-atlas.cache"));
    GameRun again = runner.Run("on load\n0.2 quit\n", {"--services", "offline"});
    ASSERT_EQ(again.Status, 0) << again.Errors;
    EXPECT_TRUE(std::filesystem::is_regular_file(runner.Dir() / "data" / "sprite-atlas.cache"))
        << "without the option the data folder keeps it";
}

// A first start quits before its frames' spare time has rasterised every sprite: the rest are
// made at the quit, so that the next start reads the cache instead of making it again.
TEST(ScenarioTest, AOneFrameStartLeavesACompleteAtlasCache) {
    GameRunner runner;
    const std::filesystem::path cache = runner.Dir() / "data" / "sprite-atlas.cache";
    GameRun run = runner.Run("", {"--services", "offline", "--frames", "1"});
    ASSERT_EQ(run.Status, 0) << run.Errors;
    ASSERT_TRUE(std::filesystem::is_regular_file(cache));
    // Thirty days back, so that a rewrite during the second run would show as a changed time
    // however quickly it follows the first.
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 30);
    std::filesystem::last_write_time(cache, old);
    GameRun again = runner.Run("", {"--services", "offline", "--frames", "1"});
    ASSERT_EQ(again.Status, 0) << again.Errors;
    // The streamed message is evaluated only when the expectation fails, so [0] is not reached
    // while the list is empty.
    EXPECT_TRUE(again.All("error").empty()) << again.All("error")[0].dump();
    EXPECT_EQ(std::filesystem::last_write_time(cache), old) << "read as it stood, not made again";
}

// One way to make a run fail: the extra options, the script (empty passes no --input) and a piece
// of text that the error line must contain.
struct BadStart {
    std::vector<std::string> Args;
    std::string Script;
    std::string Named;
};

class BadStartTest : public ::testing::TestWithParam<BadStart> {};

TEST_P(BadStartTest, ExitsWithStatusTwoAndOneLineNamingTheProblem) {
    GameRunner runner;
    GameRun run = runner.Run(GetParam().Script, GetParam().Args);
    EXPECT_EQ(run.Status, 2);
    // Counting newlines checks both that there is a single message and that it ends its line.
    EXPECT_EQ(std::count(run.Errors.begin(), run.Errors.end(), '\n'), 1) << run.Errors;
    EXPECT_NE(run.Errors.find(GetParam().Named), std::string::npos) << run.Errors;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadStartTest,
    ::testing::Values(BadStart{{"--bogus"}, "", "--bogus"}, BadStart{{"--frames", "0"}, "", "--frames"},
                      BadStart{{"--fixed-dt", "-1"}, "", "--fixed-dt"}, BadStart{{"--services", "maybe"}, "", "maybe"},
                      BadStart{{"--input", "/no/such/script.txt"}, "", "/no/such/script.txt"},
                      BadStart{{}, "on load\n0.5 jump high\n", "line 2"},
                      BadStart{{}, "on load\n0.5 press Canvas/Main/Nowhere\n", "Canvas/Main/Nowhere"},
                      BadStart{{}, "on load\n0.5 press Canvas/Shop/Back\n", "Canvas/Shop/Back"},
                      // Outputs that cannot be written, found at the end of the run.
                      BadStart{{"--frames", "5", "--dump-profile", "/no/such/folder/profile.json"}, "",
                               "/no/such/folder/profile.json"},
                      BadStart{{"--frames", "5", "--dump-profile", "/dev/full"}, "", "/dev/full"},
                      BadStart{{"--frames", "5", "--trace", "/dev/full"}, "", "/dev/full"},
                      BadStart{{"--frames", "5", "--frame-times", "/dev/full"}, "", "/dev/full"},
                      BadStart{{}, "0.1 screenshot /no/such/folder/shot.png\n0.2 quit\n", "/no/such/folder/shot.png"},
                      // Input files that are not scripts: the frame limit ends a run that takes them for one.
                      BadStart{{"--frames", "5", "--input", "/usr"}, "", "/usr"},
                      BadStart{{"--frames", "5", "--input", "/proc/self/mem"}, "", "/proc/self/mem"},
                      BadStart{{"--frames", "5", "--input", "/dev/zero"}, "", "/dev/zero"},
                      // Not UTF-8: the trace line of the failed press must still be written.
                      BadStart{{}, "0.1 press Canvas/Main/\xff\n", "Canvas/Main/"},
                      BadStart{{"--fixed-dt", "1e-320"}, "", "--fixed-dt"},
                      BadStart{{"--window", "16384x16384"}, "", "--window"},
                      BadStart{{"--cache-dir", "/proc/self/no-cache"}, "", "/proc/self/no-cache"}));

TEST(ScenarioTest, ADataFolderPathThatIsNotUtf8IsTracedAndTheExitSaveHappens) {
    GameRunner runner;
    // The byte 0xFF cannot occur in valid UTF-8, so this path cannot go into JSON text unchanged.
    const std::filesystem::path data = runner.Dir() / "data\xff";
    // The folder has to exist before the stream below opens a file in it; that stream is a
    // temporary, so the file is written and closed before the game starts.
    std::filesystem::create_directories(data);
    // An unreadable save, so that an error event names the folder.
    std::ofstream(data / "HarrowduskSaveTest4.dat") << "not a profile";
    GameRun run = runner.Run("on load\n0.5 quit\n", {"--services", "offline", "--data-dir", data.string()});
    // A save that cannot be read is reported as an error event and doesn't end the run, so the
    // status is still 0.
    ASSERT_EQ(run.Status, 0) << run.Errors;
    ASSERT_FALSE(run.All("error").empty());
    // Finish parses the trace with exceptions on, so a raw 0xFF in it would already have thrown
    // inside Run.
    EXPECT_NE(run.All("error")[0]["what"].get<std::string>().find("data\uFFFD"), std::string::npos)
        << "the byte becomes U+FFFD";
    EXPECT_EQ(run.All("save").size(), 1u);
    EXPECT_EQ(run.Sequence().back(), "quit");
}

}  // namespace
}  // namespace hd
