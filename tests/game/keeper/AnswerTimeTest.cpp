// Answers of the game services arrive exactly when due with fixed frames: a seed played on a quick
// and on a slow disk gives the same trace.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "app/GameAssembly.h"
#include "platform/services/StoreWorker.h"
#include "platform/trace/Trace.h"

namespace hd {
namespace {

using namespace std::chrono_literals;
using Wall = std::chrono::steady_clock;

constexpr uint64_t Seed = 1;
constexpr double FrameTime = 1.0 / 60.0;
// A minute of game clock: the sign-in, the first read, saves that each wait for their commit,
// deaths with their reports and a restart's save.
constexpr int Frames = 3600;
const char* const Play = R"(on load
0.3 press Canvas/Main/Options
0.6 press Canvas/Options/PlaySound
0.9 press Canvas/Options/Back
on commit
0.3 press Canvas/Main/Options
0.6 press Canvas/Options/PlaySound
0.9 press Canvas/Options/Back
on commit
0.5 press Canvas/Main/Play
on death
1.5 press Canvas/DeathButtons/Restart
on death
1.5 press Canvas/DeathButtons/Menu
)";
// Every request of the local store this much late, as a disk whose every fsync is slow.
constexpr auto SlowStore = 200ms;
// The local provider's answer time, as the app has it by default.
constexpr double Latency = 0.2;

struct Played {
    std::vector<TraceFields> Events;
    Wall::duration Took{};
};

Played PlaySeed(const std::string& name) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("harrowdusk-answers-" + std::to_string(::getpid()) + "-" + name);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    Played played;
    int listener =
        Trace::AddListener([&](std::string_view, const TraceFields& record) { played.Events.push_back(record); });
    const auto start = Wall::now();
    {
        AssemblyOptions options;
        options.Seed = Seed;
        options.FixedDt = FrameTime;
        options.DataFolder = folder.string();
        options.Local = AssemblyOptions::LocalProvider{(folder / "services.sqlite").string(), Latency, false};
        options.Script = ScriptPlayer::Parse(Play);
        GameAssembly game(std::move(options));
        game.world.LoadSceneNow(0);
        for (int i = 0; i < Frames; ++i) game.world.Frame(FrameTime);
    }
    played.Took = Wall::now() - start;
    Trace::RemoveListener(listener);
    std::filesystem::remove_all(folder);
    return played;
}

TEST(AnswerTimeTest, ASeedPlaysTheSameOnAQuickAndOnASlowDisk) {
    Played quick = PlaySeed("quick");
    StoreWorker::SlowDownForTests(SlowStore);
    Played slow = PlaySeed("slow");
    StoreWorker::SlowDownForTests(0ms);
    ASSERT_FALSE(quick.Events.empty());
    std::size_t answers = 0;
    for (const TraceFields& e : quick.Events)
        answers += e["ev"] == "signin" || e["ev"] == "commit" || e["ev"] == "load";
    EXPECT_GE(answers, 6u) << "the run waited on the store again and again";
    EXPECT_EQ(std::ranges::count_if(quick.Events, [](const TraceFields& e) { return e["ev"] == "death"; }), 2);
    EXPECT_EQ(slow.Events, quick.Events);
    EXPECT_GT(slow.Took, quick.Took + SlowStore * 3) << "the slow disk really was slow";
}

}  // namespace
}  // namespace hd
