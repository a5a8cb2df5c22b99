// Whole runs of the real binary through its scenes: death, revive, second death and restart;
// pause and resume; leaving from the pause; the back key on the death screen and after a revive;
// the corner pause.
#include <gtest/gtest.h>

#include <set>

#include "GameRun.h"

namespace hd {
namespace {

const std::string StartRun = "on load\n0.5 press Canvas/Main/Play\n";

// The events of the flow, in order: scenes by index, deaths, revives, pauses, resumes and saves.
std::vector<std::string> Flow(const GameRun& run) {
    static const std::set<std::string> kept{"death", "revive", "pause", "resume", "save", "quit"};
    std::vector<std::string> flow;
    for (const auto& e : run.Events) {
        std::string name = e["ev"];
        if (name == "scene") flow.push_back("scene " + std::to_string(e["index"].get<int>()));
        if (kept.contains(name)) flow.push_back(name);
    }
    return flow;
}

double TimeOf(const GameRun& run, const std::string& event, std::size_t nth = 0) {
    auto all = run.All(event);
    EXPECT_GT(all.size(), nth) << event;
    return all.size() > nth ? all[nth]["t"].get<double>() : -1;
}

GameRun Play(const std::string& script) {
    GameRunner runner;
    GameRun run = runner.Run(script, {"--services", "offline"});
    EXPECT_EQ(run.Status, 0) << run.Errors;
    return run;
}

TEST(RunFlowTest, DeathReviveSecondDeathAndRestart) {
    GameRun run = Play(StartRun + "on death\n1.5 press Canvas/DeathButtons/FreeRevive\n"
                                  "on death\n1.5 press Canvas/DeathButtons/Restart\non scene\n1.0 quit\n");
    EXPECT_EQ(Flow(run), (std::vector<std::string>{"scene 0", "scene 1", "death", "revive", "death", "save", "scene 1",
                                                    "save", "quit"}));
    auto deaths = run.All("death");
    ASSERT_EQ(deaths.size(), 2u);
    double secondLife = TimeOf(run, "death", 1) - TimeOf(run, "revive");
    EXPECT_NEAR(deaths[1]["survival"].get<float>(), deaths[0]["survival"].get<float>() + secondLife, 0.05)
        << "the death screen's time is left out";
}

TEST(RunFlowTest, APauseOfThirtySecondsIsLeftOutOfTheSurvivalTime) {
    GameRun run = Play(StartRun + "on scene\n2.0 key back\n32.0 press Canvas/DeathButtons/Resume\non death\n0.5 quit\n");
    EXPECT_EQ(Flow(run), (std::vector<std::string>{"scene 0", "scene 1", "pause", "resume", "death", "save", "quit"}));
    double paused = TimeOf(run, "resume") - TimeOf(run, "pause");
    EXPECT_NEAR(paused, 30, 0.05);
    double sinceStart = TimeOf(run, "death") - TimeOf(run, "scene", 1);
    EXPECT_NEAR(run.All("death")[0]["survival"].get<float>(), sinceStart - paused, 0.05);
}

TEST(RunFlowTest, PauseThenMenuSavesAndLoadsTheMenu) {
    GameRun run = Play(StartRun + "on scene\n2.0 key back\n3.0 press Canvas/DeathButtons/Menu\non scene\n1.0 quit\n");
    EXPECT_EQ(Flow(run), (std::vector<std::string>{"scene 0", "scene 1", "pause", "save", "scene 0", "save", "quit"}));
}

TEST(RunFlowTest, TheBackKeyOnTheDeathScreenGoesToTheMenuWithoutASave) {
    GameRun run = Play(StartRun + "on death\n0.3 key back\non scene\n1.0 quit\n");
    EXPECT_EQ(Flow(run), (std::vector<std::string>{"scene 0", "scene 1", "death", "scene 0", "save", "quit"}))
        << "the one save is the one on quitting";
    EXPECT_NEAR(TimeOf(run, "scene", 2) - TimeOf(run, "death"), 0.3, 0.05) << "at once, before the buttons come up";
}

TEST(RunFlowTest, TheBackKeyInTheSecondAfterAReviveDoesNothing) {
    GameRun run = Play(StartRun + "on death\n1.5 press Canvas/DeathButtons/FreeRevive\n"
                                  "on revive\n0.3 key back\n2.0 key back\n3.0 quit\n");
    EXPECT_EQ(Flow(run), (std::vector<std::string>{"scene 0", "scene 1", "death", "revive", "pause", "save", "quit"}));
    EXPECT_NEAR(TimeOf(run, "pause") - TimeOf(run, "revive"), 2.0, 0.05) << "only the second key, once the panel is down";
}

// A script presses the corner pause by its path, as a finger on a phone with no back key does;
// on the death screen it is gone, so a press of it there stops the script, naming it.
TEST(RunFlowTest, TheCornerPausePausesAsTheBackKeyDoesAndIsGoneFromTheDeathScreen) {
    GameRunner runner;
    GameRun run = runner.Run(StartRun + "on scene\n2.0 press Canvas/CornerPause\n3.0 key back\n"
                                        "4.0 press Canvas/CornerPause\n5.0 press Canvas/DeathButtons/Resume\n"
                                        "on death\n1.5 press Canvas/CornerPause\n",
                             {"--services", "offline"});
    EXPECT_EQ(Flow(run), (std::vector<std::string>{"scene 0", "scene 1", "pause", "resume", "pause", "resume",
                                                    "death"}));
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Errors.find("Canvas/CornerPause"), std::string::npos) << run.Errors;
}

}  // namespace
}  // namespace hd
