// PostgreSQL goes away under a game that plays on the server in real time: the requests wait off
// the main thread, the server reconnects, and every change is in a commit that stood or in the
// local file.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "ServerGame.h"

namespace hd {
namespace {

namespace fs = std::filesystem;

// Enough rounds to go on well after the database is back (a round takes some 0.1 s here).
constexpr int Rounds = 60;
constexpr size_t RoundsBefore = 3;
constexpr size_t StoodAfter = 3;
// Far above a frame's work here (under 15 ms, some 50 ms when the machine is busy), far below a wait
// for the database on the game's thread, which takes seconds while it is down.
constexpr double FrameBudgetMs = 250;

struct Outage {
    const char* Name;
    // Zero: pg_ctl restart.
    std::chrono::milliseconds Down;
    bool QuitWhileDown;
    // Longer than the game waits for an answer (5 s): a request times out, and is asked again or fails.
    bool OutlastsAnAnswer;
};

std::ostream& operator<<(std::ostream& out, const Outage& outage) { return out << outage.Name; }

const Outage Outages[] = {
    {"Restart", std::chrono::milliseconds(0), false, false},
    {"DownLongerThanAnAnswerWait", std::chrono::milliseconds(6500), false, true},
    {"QuitWhileDown", std::chrono::milliseconds(1500), true, false},
};

// The opens that reached the server: one at the start and one before each commit, more when the
// game asked again.
size_t OpensServed(const std::string& log) {
    const std::string open = std::string("GET /v1/saves/") + SaveName + " ";
    size_t count = 0;
    for (size_t at = log.find(open); at != std::string::npos; at = log.find(open, at + 1)) ++count;
    return count;
}

size_t Stood(const std::vector<nlohmann::json>& events) {
    return std::ranges::count_if(events, [](const nlohmann::json& e) { return e["ev"] == "commit" && e["ok"] == true; });
}

std::vector<double> FrameTimes(const fs::path& file) {
    std::ifstream in(file);
    std::vector<double> ms;
    for (double t = 0; in >> t;) ms.push_back(t);
    return ms;
}

// The lines the outage may cause; anything else on stderr or in the trace is a fault.
bool Expected(const std::string& line) {
    static const char* const Known[] = {
        "cloud save failed; the local file holds the profile",
        "cloud save unanswered at the quit; the local file holds the profile of the last save",
    };
    if (std::ranges::any_of(Known, [&](const char* known) { return line == known; })) return true;
    if (line.starts_with("services requests: ") && line.ends_with(" still queued at the quit, dropped")) return true;
    return line.starts_with("services: ") &&
           (line.ends_with(": no answer from the server") || line.find(": 503 ") != std::string::npos);
}

class DatabaseRestartTest : public ServerGameTest, public ::testing::WithParamInterface<Outage> {
protected:
    // The rounds come faster than a player taps; the rate limit is not what is tested here.
    std::vector<std::string> ServerArgs() const override { return {"--rate-limit", "100000", "--rate-burst", "100000"}; }
};

// The game saves in the options over and over; the database goes away after a few commits. The
// run ends with its script's quit, or with SIGTERM while the database is still down.
TEST_P(DatabaseRestartTest, TheGamePlaysOnAndLosesNothing) {
    const Outage& outage = GetParam();
    GameRunner device;
    device.PlayInRealTime();
    std::string script = "on load\n";
    for (int i = 0; i < Rounds; ++i) script += OptionsRound("PlaySound");
    std::vector<std::string> args = Online(device, "played.json");
    args.insert(args.end(), {"--frame-times", (device.Dir() / "frames.txt").string()});
    GameRunner::Started run = device.Start(script + "0.5 quit\n", args);
    const fs::path trace = device.TraceFile(run.Index);
    ASSERT_TRUE(TraceShows(trace, [](const auto& events) { return Stood(events) >= RoundsBefore; }));

    if (outage.Down.count() == 0) {
        db->Restart();
    } else {
        db->Stop();
        std::this_thread::sleep_for(outage.Down);
    }
    if (outage.QuitWhileDown) ::kill(run.Pid, SIGTERM);
    if (!outage.QuitWhileDown && outage.Down.count() > 0) db->Start();
    const size_t tracedBeforeBack = TracedSoFar(trace).size();
    GameRun played = device.Finish(run);
    if (outage.QuitWhileDown) db->Start();
    ASSERT_EQ(played.Status, 0) << played.Errors;
    EXPECT_EQ(played.Values("signin", "ok"), std::vector<std::string>{"true"});
    if (!outage.QuitWhileDown) {
        ASSERT_LE(tracedBeforeBack, played.Events.size());
        const std::vector<nlohmann::json> after(played.Events.begin() + static_cast<std::ptrdiff_t>(tracedBeforeBack),
                                                played.Events.end());
        EXPECT_GE(Stood(after), StoodAfter) << "commits stand again once the database is back";
    }
    if (outage.OutlastsAnAnswer) {
        const size_t commits = played.All("commit").size();
        EXPECT_TRUE(Stood(played.Events) < commits || OpensServed(server->Log()) > 1 + commits)
            << "a request outlasted the answer wait: a commit failed or an open was asked again";
    }

    const std::vector<double> frames = FrameTimes(device.Dir() / "frames.txt");
    ASSERT_FALSE(frames.empty());
    EXPECT_LT(std::ranges::max(frames), FrameBudgetMs) << "a frame waited for the server";

    for (const std::string& what : played.Values("error", "what")) EXPECT_TRUE(Expected(what)) << what;
    std::istringstream errors(played.Errors);
    for (std::string line; std::getline(errors, line);) EXPECT_TRUE(Expected(line)) << line;
    // Every change is in the local file as it goes to the cloud, whatever its commit then does.
    for (const nlohmann::json& save : played.All("save")) {
        EXPECT_EQ(save["target"], "cloud");
        EXPECT_EQ(save.value("mirror", false), true);
    }
    const nlohmann::json last = ReadJsonFile(device.Dir() / "played.json");
    ASSERT_TRUE(last.is_object());
    if (!outage.QuitWhileDown) {
        EXPECT_EQ(Stored(device), last) << "the cloud holds the latest";
    }

    GameRun next = device.Run("on load\n1.0 quit\n", Online(device, "next.json"));
    ASSERT_EQ(next.Status, 0) << next.Errors;
    EXPECT_EQ(next.Values("signin", "ok"), std::vector<std::string>{"true"});
    EXPECT_EQ(WithoutPlayTime(ReadJsonFile(device.Dir() / "next.json")), WithoutPlayTime(last))
        << "the next start plays on with every change";
    EXPECT_EQ(WithoutPlayTime(Stored(device)), WithoutPlayTime(last));
}

INSTANTIATE_TEST_SUITE_P(Outages, DatabaseRestartTest, ::testing::ValuesIn(Outages),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace hd
