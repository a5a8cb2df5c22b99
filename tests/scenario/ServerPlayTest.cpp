// The real game on the real server: two devices play, sign in and save in turn; the board on the
// services screen holds both; a server out of reach leaves play and the local file as they were.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "ClosedPort.h"
#include "ServerGame.h"

namespace hd {
namespace {

namespace fs = std::filesystem;

using ServerPlayTest = ServerGameTest;

// A run until a zombie arrives, then the board on the services screen.
const std::string PlayThenBoard =
    "on load\n0.5 press Canvas/Main/Play\non death\n1.5 press Canvas/DeathButtons/Menu\non scene\n"
    "0.5 press Canvas/Main/Leaderboards\n2.5 quit\n";

// The board as the screen last showed it: every best, best first, and the player's rank (equal
// scores share one).
void ExpectBoard(const GameRun& run, std::vector<int64_t> bests, int64_t mine) {
    std::vector<nlohmann::json> shown = run.All("board");
    ASSERT_FALSE(shown.empty());
    std::ranges::sort(bests, std::greater<>());
    EXPECT_EQ(shown.back()["scores"].get<std::vector<int64_t>>(), bests);
    EXPECT_EQ(shown.back()["rank"], 1 + std::ranges::count_if(bests, [&](int64_t s) { return s > mine; }));
}

int64_t Score(const GameRun& run) {
    return run.All("score").at(0)["score"].get<int64_t>();
}

void ExpectSignedInPlay(const GameRun& run) {
    EXPECT_EQ(run.Values("signin", "ok"), std::vector<std::string>{"true"});
    ASSERT_FALSE(run.All("commit").empty());
    for (const std::string& ok : run.Values("commit", "ok")) EXPECT_EQ(ok, "true");
    for (const std::string& target : run.Values("save", "target")) EXPECT_EQ(target, "cloud");
    EXPECT_EQ(run.All("score").size(), 1u);
}

TEST_F(ServerPlayTest, TwoDevicesPlayAndSaveInTurnAndTheBoardHoldsBoth) {
    GameRunner a, b;
    GameRun first = a.Run(PlayThenBoard, Online(a, "a1.json"));
    ASSERT_EQ(first.Status, 0) << first.Errors;
    ExpectSignedInPlay(first);
    struct stat info {};
    ASSERT_EQ(::stat((a.Dir() / "data" / "services-token").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const std::string token = TokenOf(a);
    EXPECT_EQ(token.size(), 64u);
    EXPECT_EQ(first.Errors.find(token), std::string::npos) << "never logged";
    EXPECT_EQ(server->Log().find(token), std::string::npos);
    std::ifstream trace(a.TraceFile(0));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(trace), {}).find(token), std::string::npos) << "nor traced";
    EXPECT_EQ(Stored(a), ReadJsonFile(a.Dir() / "a1.json")) << "the quit's commit stands";
    ExpectBoard(first, {Score(first)}, Score(first));

    std::vector<std::string> otherSeed = Online(b, "b1.json");
    otherSeed.insert(otherSeed.end(), {"--seed", "7"});
    GameRun second = b.Run(PlayThenBoard, otherSeed);
    ASSERT_EQ(second.Status, 0) << second.Errors;
    ExpectSignedInPlay(second);
    const int64_t bestA = Score(first), bestB = Score(second);
    EXPECT_NE(bestA, bestB) << "another seed, another run";
    ExpectBoard(second, {bestA, bestB}, bestB);
    EXPECT_NE(TokenOf(b), token) << "a new device is a new player";
    EXPECT_EQ(Stored(b), ReadJsonFile(b.Dir() / "b1.json"));

    GameRun again = a.Run(PlayThenBoard, Online(a, "a2.json"));
    ASSERT_EQ(again.Status, 0) << again.Errors;
    ExpectSignedInPlay(again);
    EXPECT_EQ(again.Values("load", "source"), std::vector<std::string>{"cloud"});
    EXPECT_EQ(TokenOf(a), token) << "the later start signed in with the kept token";
    EXPECT_EQ(Stored(a), ReadJsonFile(a.Dir() / "a2.json")) << "the last commit that stood";
    const int64_t bestA2 = std::max(bestA, Score(again));
    ExpectBoard(again, {bestA2, bestB}, bestA2);
}

// A shows a code on its services screen; B, a new device with a little progress of its own, enters
// it on the keypad and, at its next sign-in in the same session, receives A's longer-played profile.
TEST_F(ServerPlayTest, ASecondDeviceLinkedWithTheCodeOnTheScreenReceivesTheProfile) {
    GameRunner a, b;
    Linking linking = Link(a, b);
    const GameRun &shown = linking.Shown, &linked = linking.Linked;
    ASSERT_EQ(shown.Status, 0) << shown.Errors;
    ASSERT_EQ(linking.Code.size(), 6u);
    ASSERT_EQ(linked.Status, 0) << linked.Errors;
    EXPECT_EQ(linked.Values("link", "ok"), std::vector<std::string>{"true"});
    EXPECT_EQ(linked.Values("signin", "ok"), (std::vector<std::string>{"true", "true"}))
        << "a new player first, then A's player with the linked token";
    ASSERT_FALSE(linked.All("load").empty());
    EXPECT_EQ(linked.Values("load", "source").back(), "cloud") << "A played longer: its profile wins";
    EXPECT_EQ(TokenOf(b).size(), 64u);
    EXPECT_NE(TokenOf(b), TokenOf(a)) << "each device its own token";
    ASSERT_FALSE(linked.All("board").empty());
    EXPECT_EQ(linked.All("board").back()["scores"], nlohmann::json::array({shown.All("score").at(0)["score"]}))
        << "the board of the screen that signed in again, as A's player";
    EXPECT_EQ(linked.All("board").back()["rank"], 1);
    nlohmann::json profileA = ReadJsonFile(a.Dir() / "a.json"), profileB = ReadJsonFile(b.Dir() / "b.json");
    ASSERT_TRUE(profileB.is_object());
    EXPECT_GE(profileB["PlayTimeSeconds"].get<float>(), profileA["PlayTimeSeconds"].get<float>());
    profileA.erase("PlayTimeSeconds");
    profileB.erase("PlayTimeSeconds");
    EXPECT_EQ(profileB, profileA);

    GameRunner c;
    GameRun reused = c.Run(EnterCode(linking.Code), Online(c, "c.json"));
    ASSERT_EQ(reused.Status, 0) << reused.Errors;
    EXPECT_EQ(reused.Values("link", "ok"), std::vector<std::string>{"false"}) << "a code is used once";
    EXPECT_EQ(reused.Values("signin", "ok"), std::vector<std::string>{"true"}) << "C stays its own player";
}

// The server goes away after the sign-in: the run and its saves go on, every change lands in the
// local file, and the first sign-in after the server is back uploads it.
TEST_F(ServerPlayTest, AServerLostDuringPlayLeavesTheChangesInTheLocalFileForTheNextSignIn) {
    GameRunner device;
    // Some 40 s of game clock in the menu, a second or two of wall time: the kill comes first.
    GameRunner::Started run = device.Start(
        "on signin\n40 press Canvas/Main/Play\non death\n1.5 press Canvas/DeathButtons/Menu\non scene\n1.0 quit\n",
        Online(device, "lost.json"));
    ASSERT_TRUE(TraceShows(device.TraceFile(run.Index), "signin"));
    server->Kill(SIGKILL);
    GameRun lost = device.Finish(run);
    ASSERT_EQ(lost.Status, 0) << lost.Errors;
    EXPECT_EQ(lost.Values("signin", "ok"), std::vector<std::string>{"true"});
    ASSERT_EQ(lost.All("death").size(), 1u) << "play goes on";
    for (const std::string& ok : lost.Values("commit", "ok")) EXPECT_EQ(ok, "false");
    const std::vector<std::string> targets = lost.Values("save", "target");
    EXPECT_NE(std::ranges::find(targets, "file"), targets.end()) << "the death's and the quit's saves";
    const nlohmann::json played = ReadJsonFile(device.Dir() / "lost.json");
    ASSERT_TRUE(played.is_object());

    server->Start();
    GameRun back = device.Run("on load\n1.0 quit\n", Online(device, "back.json"));
    ASSERT_EQ(back.Status, 0) << back.Errors;
    EXPECT_EQ(back.Values("signin", "ok"), std::vector<std::string>{"true"});
    EXPECT_EQ(back.Values("load", "source"), std::vector<std::string>{"file"});
    nlohmann::json stored = Stored(device);
    ASSERT_TRUE(stored.is_object());
    EXPECT_EQ(stored["BestTime"], played["BestTime"]);
    EXPECT_GT(stored["BestTime"].get<float>(), 0);
}

TEST_F(ServerPlayTest, AServerOutOfReachLeavesPlayOnTheLocalFileUntilTheNextSignIn) {
    GameRunner device;
    const std::vector<std::string> closed = {"--services", "http://127.0.0.1:" + std::to_string(ClosedLoopbackPort()),
                                             "--dump-profile", (device.Dir() / "offline.json").string()};
    GameRun offline = device.Run(
        "on load\n0.5 press Canvas/Main/Play\non death\n1.5 press Canvas/DeathButtons/Menu\non scene\n1.0 quit\n",
        closed);
    ASSERT_EQ(offline.Status, 0) << offline.Errors;
    EXPECT_EQ(offline.Values("signin", "ok"), std::vector<std::string>{"false"});
    ASSERT_EQ(offline.All("death").size(), 1u);
    for (const std::string& target : offline.Values("save", "target")) EXPECT_EQ(target, "file");
    EXPECT_TRUE(fs::exists(device.Dir() / "data" / (std::string(SaveName) + ".dat")));
    EXPECT_FALSE(fs::exists(device.Dir() / "data" / "services-token"));
    const nlohmann::json played = ReadJsonFile(device.Dir() / "offline.json");
    ASSERT_TRUE(played.is_object());
    EXPECT_GT(played["BestTime"].get<float>(), 0);

    GameRun back = device.Run("on load\n1.0 quit\n", Online(device, "back.json"));
    ASSERT_EQ(back.Status, 0) << back.Errors;
    EXPECT_EQ(back.Values("signin", "ok"), std::vector<std::string>{"true"});
    EXPECT_EQ(back.Values("load", "source"), std::vector<std::string>{"file"}) << "reconciled: the local file wins";
    nlohmann::json stored = Stored(device);
    ASSERT_TRUE(stored.is_object());
    EXPECT_EQ(stored["BestTime"], played["BestTime"]) << "the change made out of reach reached the server";
}

// A purchase made signed in, then a long start while the server is down: the start after, signed
// in again, must not put the older profile back over the purchase.
TEST_F(ServerPlayTest, APurchaseMadeSignedInOutlivesALongStartWithTheServerDown) {
    GameRunner device;
    ASSERT_TRUE(device.WriteProfile(77, 3));
    GameRun bought = device.Run(BuySkinAndQuit, Online(device, "bought.json"));
    ASSERT_EQ(bought.Status, 0) << bought.Errors;
    ASSERT_EQ(bought.All("purchase").size(), 1u);
    EXPECT_EQ(bought.Values("commit", "ok"), (std::vector<std::string>{"true", "true", "true"}));

    server->Kill(SIGKILL);
    std::vector<std::string> away = Online(device, "away.json");
    away.insert(away.end(), LongMenuStay.begin(), LongMenuStay.end());
    GameRun offline = device.Run(StayAndQuit, away);
    ASSERT_EQ(offline.Status, 0) << offline.Errors;
    EXPECT_EQ(offline.Values("signin", "ok"), std::vector<std::string>{"false"});
    EXPECT_EQ(offline.Values("load", "source"), std::vector<std::string>{"file"});

    server->Start();
    GameRun back = device.Run("on load\n0.5 quit\n", Online(device, "back.json"));
    ASSERT_EQ(back.Status, 0) << back.Errors;
    EXPECT_EQ(back.Values("load", "source"), std::vector<std::string>{"file"}) << "the offline play time is the longer";
    ASSERT_FALSE(back.Values("commit", "ok").empty());
    EXPECT_EQ(back.Values("commit", "ok").front(), "true");

    GameRun after = device.Run("on load\n0.5 quit\n", Online(device, "after.json"));
    ASSERT_EQ(after.Status, 0) << after.Errors;
    EXPECT_EQ(after.Values("load", "source"), std::vector<std::string>{"cloud"});
    nlohmann::json profile = ReadJsonFile(device.Dir() / "after.json");
    ASSERT_TRUE(profile.is_object());
    EXPECT_EQ(profile["PlayerMoney"], 27) << "the money after the purchase";
    EXPECT_EQ(profile["SkinsUnlocked"][1], true) << "and the purchase";
    EXPECT_EQ(Stored(device), profile);
}

// SIGTERM while the script still has rounds of saves to make: the script stops there as a player's
// input does, so the quit's own commit is the last, it stands and nothing is left unanswered.
TEST_F(ServerPlayTest, AStopSignalEndsTheScriptAndTheQuitsCommitIsTheLastToStand) {
    constexpr int Rounds = 60;
    constexpr size_t StoodBefore = 3;
    GameRunner device;
    std::string script = "on load\n";
    for (int i = 0; i < Rounds; ++i) script += OptionsRound("PlaySound");
    GameRunner::Started run = device.Start(script, Online(device, "stopped.json"));
    ASSERT_TRUE(TraceShows(device.TraceFile(run.Index), [](const std::vector<nlohmann::json>& events) {
        return std::ranges::count_if(events, [](const nlohmann::json& e) { return e["ev"] == "commit"; }) >=
               static_cast<std::ptrdiff_t>(StoodBefore);
    }));
    ::kill(run.Pid, SIGTERM);
    GameRun stopped = device.Finish(run);
    ASSERT_EQ(stopped.Status, 0) << stopped.Errors;
    EXPECT_TRUE(stopped.All("error").empty()) << stopped.Errors;
    for (const std::string& ok : stopped.Values("commit", "ok")) EXPECT_EQ(ok, "true");
    const std::vector<std::string> order = stopped.Sequence();
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(order.end() - 3, order.end()), (std::vector<std::string>{"save", "commit", "quit"}));
    EXPECT_EQ(Stored(device), ReadJsonFile(device.Dir() / "stopped.json"));
    EXPECT_TRUE(fs::exists(device.Dir() / "data" / (std::string(SaveName) + ".dat"))) << "the file mirrors the saves";
}

// The value names the server and nothing more; anything else stops the start with status 2.
TEST(ServicesOptionTest, OnlyHttpHostAndPortNameAServer) {
    GameRunner device;
    for (const std::string bad :
         {"http://", "http://host", "http://:80", "http://host:0", "http://host:65536", "http://host:80/v1", "https://",
          "https://host", "ftp://host:80", "http://a/b:80", "host:80"}) {
        EXPECT_EQ(device.Run("", {"--services", bad, "--frames", "1"}).Status, 2) << bad;
    }
    GameRun good =
        device.Run("", {"--services", "http://127.0.0.1:" + std::to_string(ClosedLoopbackPort()), "--frames", "30"});
    EXPECT_EQ(good.Status, 0) << good.Errors;
}

}  // namespace
}  // namespace hd
