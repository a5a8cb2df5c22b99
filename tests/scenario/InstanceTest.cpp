// A game that other processes meet: a second instance on its data folder, and the signals
// that end a run.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "GameRun.h"

namespace hd {
namespace {

namespace fs = std::filesystem;
using std::chrono::steady_clock;

// Far beyond a start-up or an exit save; a game still running then counts as hung.
constexpr std::chrono::seconds Patience{60};
constexpr std::chrono::milliseconds Poll{20};

// The game without a script or a frame limit: it runs until something ends it.
class RunningGame {
public:
    // Later `extra` options win over the defaults.
    RunningGame(const fs::path& dir, const fs::path& data, bool headless, const std::vector<std::string>& extra = {})
        : trace_(dir / "running.jsonl") {
        std::vector<std::string> args{HD_GAME_BINARY, "--data-dir", data.string(), "--services", "offline",
                                      "--seed", "1", "--mute", "--trace", trace_.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        if (headless) args.insert(args.begin() + 1, "--headless");
        pid_ = ::fork();
        if (pid_ != 0) return;
        if (!headless) {
            ::setenv("SDL_VIDEODRIVER", "dummy", 1);
            ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        }
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(HD_GAME_BINARY, argv.data());
        ::_exit(127);
    }
    ~RunningGame() {
        if (pid_ > 0) Kill();
    }
    RunningGame(const RunningGame&) = delete;
    RunningGame& operator=(const RunningGame&) = delete;

    bool WaitFor(const std::string& event) const {
        for (auto end = steady_clock::now() + Patience; steady_clock::now() < end; std::this_thread::sleep_for(Poll)) {
            for (const auto& e : Events()) {
                if (e["ev"] == event) return true;
            }
        }
        return false;
    }
    void Signal(int signal) const { ::kill(pid_, signal); }
    // The exit status, or -1 when a signal ended the game or it did not end in time.
    int Wait() {
        int status = 0;
        for (auto end = steady_clock::now() + Patience; steady_clock::now() < end; std::this_thread::sleep_for(Poll)) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
        }
        Kill();
        return -1;
    }
    void Kill() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    std::vector<nlohmann::json> Events() const {
        std::vector<nlohmann::json> events;
        std::ifstream lines(trace_);
        // A line still being written has no newline yet and is left for the next look.
        for (std::string line; std::getline(lines, line) && !lines.eof();) events.push_back(nlohmann::json::parse(line));
        return events;
    }

private:
    fs::path trace_;
    pid_t pid_ = -1;
};

TEST(InstanceTest, ASecondInstanceOnTheSameFolderStopsAndAKilledOneLeavesItFree) {
    GameRunner runner;
    const fs::path data = runner.Dir() / "data";
    const std::vector<std::string> brief{"--services", "offline", "--frames", "5"};
    {
        RunningGame first(runner.Dir(), data, true);
        ASSERT_TRUE(first.WaitFor("load"));
        const fs::path kept = runner.Dir() / "earlier.jsonl";
        const std::string earlier = "{\"t\":0,\"ev\":\"quit\"}\n";
        std::ofstream(kept) << earlier;
        std::vector<std::string> sameTrace = brief;
        sameTrace.insert(sameTrace.end(), {"--trace", kept.string()});
        GameRun second = runner.Run("", sameTrace);
        EXPECT_EQ(second.Status, 2);
        EXPECT_EQ(std::count(second.Errors.begin(), second.Errors.end(), '\n'), 1) << second.Errors;
        EXPECT_NE(second.Errors.find("in use by another instance"), std::string::npos) << second.Errors;
        std::ifstream keptText(kept);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(keptText), {}), earlier)
            << "the refused instance left the trace file it was given as it was";
        first.Kill();
    }
    GameRun third = runner.Run("", brief);
    EXPECT_EQ(third.Status, 0) << "the kernel dropped the killed game's hold: " << third.Errors;
}

struct StopCase {
    const char* Name;
    int Signal;
    bool Headless;
};

class StopSignalTest : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopSignalTest, EndsTheRunAsAQuitDoesWithItsSave) {
    GameRunner runner;
    const fs::path data = runner.Dir() / "data";
    RunningGame game(runner.Dir(), data, GetParam().Headless);
    ASSERT_TRUE(game.WaitFor("load"));
    game.Signal(GetParam().Signal);
    EXPECT_EQ(game.Wait(), 0);
    std::vector<std::string> names;
    for (const auto& e : game.Events()) names.push_back(e["ev"]);
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[names.size() - 2], "save");
    EXPECT_EQ(names.back(), "quit");
    EXPECT_TRUE(fs::exists(data / "HarrowduskSaveTest4.dat"));
}

// The built-in player ends its turn at the quit as a player's input does: while the game waits for
// the quit's cloud write (slow here), nothing is used, pressed or died of after the quit's save.
TEST(StopSignalTest, TheBuiltInPlayerStopsAtTheQuitAsAPlayersInputDoes) {
    GameRunner runner;
    RunningGame game(runner.Dir(), runner.Dir() / "data", true,
                     {"--autoplay", "--services", "local", "--services-latency", "6"});
    ASSERT_TRUE(game.WaitFor("ability")) << "the built-in player is at work";
    std::size_t beforeSignal = game.Events().size();
    game.Signal(SIGTERM);
    EXPECT_EQ(game.Wait(), 0);
    std::vector<nlohmann::json> events = game.Events();
    // The quit's save is the first after the signal; then only answers of earlier saves, the quit's
    // own fallback when its answer is later than the wait (a busy machine: an error and the local
    // file), and the quit.
    auto quitSave = std::find_if(events.begin() + static_cast<std::ptrdiff_t>(beforeSignal), events.end(),
                                 [](const nlohmann::json& e) { return e["ev"] == "save"; });
    ASSERT_NE(quitSave, events.end());
    std::vector<std::string> after;
    for (auto e = quitSave + 1; e != events.end(); ++e) {
        bool fallback = ((*e)["ev"] == "error" &&
                         (*e)["what"].get<std::string>().find("unanswered at the quit") != std::string::npos) ||
                        ((*e)["ev"] == "save" && (*e)["target"] == "file");
        if ((*e)["ev"] != "commit" && !fallback) after.push_back((*e)["ev"]);
    }
    EXPECT_EQ(after, std::vector<std::string>{"quit"});
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignalTest,
                         ::testing::Values(StopCase{"TermHeadless", SIGTERM, true}, StopCase{"IntHeadless", SIGINT, true},
                                           StopCase{"TermInAWindow", SIGTERM, false},
                                           StopCase{"IntInAWindow", SIGINT, false}),
                         [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace hd
