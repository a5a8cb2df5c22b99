// Cloud saves with the real game and the local provider: every change the player made is in a
// commit that stood or in the local file, and the next start shows it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "GameRun.h"
#include "platform/storage/FileStore.h"
#include "profile/PlayerSaveFormat.h"

namespace hd {
namespace {

namespace fs = std::filesystem;
using Wall = std::chrono::steady_clock;

constexpr auto EventWait = std::chrono::seconds(60);
// Far more than the commit's retries and the quit's wait take.
constexpr auto LockedRunLimit = std::chrono::seconds(60);


std::vector<std::string> SignedIn(const fs::path& store, const fs::path& dump) {
    return {"--services", "local", "--services-db", store.string(), "--dump-profile", dump.string()};
}

bool Exec(const fs::path& store, const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open(store.c_str(), &db);
    bool ok = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// Waits until the running game's trace holds `event`.
bool TraceShows(const fs::path& trace, const std::string& event) {
    const std::string needle = "\"ev\":\"" + event + "\"";
    for (auto giveUp = Wall::now() + EventWait; Wall::now() < giveUp;) {
        std::ifstream in(trace);
        std::stringstream text;
        text << in.rdbuf();
        if (text.str().find(needle) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

const char* StartAndQuit = "on load\n0.5 quit\n";

std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// The loss as it was found: the stored cloud data cannot be read but claims 801.5 s of play, the
// local file holds 77 coins and 3 s. The local side wins the start, and what is bought then must
// be there at the next start.
TEST(CloudSaveTest, PurchasesAfterTheLocalFileWinsOverAnUnreadableCloudSaveAreThereAtTheNextStart) {
    GameRunner device;
    const fs::path store = device.Dir() / "account.sqlite";
    ASSERT_TRUE(Exec(store, "CREATE TABLE schema_version (version INTEGER NOT NULL); INSERT INTO schema_version VALUES (1);"
                            "CREATE TABLE saved_games (name TEXT PRIMARY KEY, data BLOB NOT NULL,"
                            " played_seconds REAL NOT NULL, version INTEGER NOT NULL);"
                            "INSERT INTO saved_games VALUES ('HarrowduskSaveTest4', x'7b22506c', 801.5, 1);"));
    ASSERT_TRUE(device.WriteProfile(77, 3));

    GameRun shopping = device.Run(BuySkinAndQuit, SignedIn(store, device.Dir() / "first.json"));
    ASSERT_EQ(shopping.Status, 0) << shopping.Errors;
    EXPECT_EQ(shopping.Values("load", "source"), std::vector<std::string>{"file"});
    ASSERT_EQ(shopping.All("purchase").size(), 1u);
    EXPECT_EQ(shopping.Values("commit", "ok"), (std::vector<std::string>{"true", "true", "true"}))
        << "the upload at the start, leaving the shop, the quit";

    GameRun next = device.Run(StartAndQuit, SignedIn(store, device.Dir() / "next.json"));
    ASSERT_EQ(next.Status, 0) << next.Errors;
    EXPECT_EQ(next.Values("load", "source"), std::vector<std::string>{"cloud"});
    nlohmann::json profile = ReadJsonFile(device.Dir() / "next.json");
    ASSERT_TRUE(profile.is_object());
    EXPECT_EQ(profile["PlayerMoney"], 27);
    EXPECT_EQ(profile["SkinsUnlocked"][1], true);
}

// A purchase made signed in, then a long start with no services: the start after, signed in again,
// must not put the older profile back over the purchase.
TEST(CloudSaveTest, APurchaseMadeSignedInOutlivesALongOfflineStart) {
    GameRunner device;
    const fs::path store = device.Dir() / "account.sqlite";
    ASSERT_TRUE(device.WriteProfile(77, 3));
    GameRun bought = device.Run(BuySkinAndQuit, SignedIn(store, device.Dir() / "bought.json"));
    ASSERT_EQ(bought.Status, 0) << bought.Errors;
    ASSERT_EQ(bought.All("purchase").size(), 1u);

    GameRun offline = device.Run(StayAndQuit, With({"--services", "offline"}, LongMenuStay));
    ASSERT_EQ(offline.Status, 0) << offline.Errors;
    EXPECT_EQ(offline.Values("load", "source"), std::vector<std::string>{"file"});
    EXPECT_TRUE(offline.All("error").empty()) << offline.Errors;

    GameRun back = device.Run(StartAndQuit, SignedIn(store, device.Dir() / "back.json"));
    ASSERT_EQ(back.Status, 0) << back.Errors;
    EXPECT_EQ(back.Values("load", "source"), std::vector<std::string>{"file"}) << "the offline play time is the longer";
    ASSERT_FALSE(back.Values("commit", "ok").empty());
    EXPECT_EQ(back.Values("commit", "ok").front(), "true");

    GameRun after = device.Run(StartAndQuit, SignedIn(store, device.Dir() / "after.json"));
    ASSERT_EQ(after.Status, 0) << after.Errors;
    EXPECT_EQ(after.Values("load", "source"), std::vector<std::string>{"cloud"});
    nlohmann::json profile = ReadJsonFile(device.Dir() / "after.json");
    ASSERT_TRUE(profile.is_object());
    EXPECT_EQ(profile["PlayerMoney"], 27) << "the money after the purchase";
    EXPECT_EQ(profile["SkinsUnlocked"][1], true) << "and the purchase";
    EXPECT_GT(profile["PlayTimeSeconds"].get<float>(), 200) << "with the offline play";
}

// Overlapping saves of one device (leaving the options and the quit in one frame) carry the same
// data: the second one stands without a word of another save.
TEST(CloudSaveTest, TwoSavesInOneFrameBothStand) {
    GameRunner device;
    const fs::path store = device.Dir() / "account.sqlite";
    GameRun run = device.Run("on load\n0.5 press Canvas/Main/Options\n1.0 press Canvas/Options/Back\n1.0 quit\n",
                             SignedIn(store, device.Dir() / "both.json"));
    ASSERT_EQ(run.Status, 0) << run.Errors;
    EXPECT_EQ(run.Values("commit", "ok"), (std::vector<std::string>{"true", "true"}));
    EXPECT_TRUE(run.All("error").empty()) << run.Errors;
}

// Switches the sound off in the options, which saves, a while after the start.
std::string SoundOffAt(double seconds, const std::string& then) {
    std::ostringstream script;
    script << "on load\n" << seconds << " press Canvas/Main/Options\n" << seconds + 0.5
           << " press Canvas/Options/PlaySound\n" << seconds + 1.0 << " press Canvas/Options/Back\n" << then;
    return script.str();
}

// Two devices of one player, both started: B plays longer and saves first, then A saves. A's
// save opens the saved game just before its commit, so its commit replaces B's, whatever the
// play times; nothing is answered as saved that was dropped.
TEST(CloudSaveTest, TwoDevicesSavingInTurnEachReplaceWhatTheyOpened) {
    GameRunner deviceA, deviceB, deviceC;
    const fs::path store = deviceA.Dir() / "account.sqlite";
    GameRunner::Started a =
        deviceA.Start(SoundOffAt(6.0, "8.0 quit\n"), SignedIn(store, deviceA.Dir() / "a.json"));
    if (!TraceShows(deviceA.TraceFile(a.Index), "load")) {
        ::kill(a.Pid, SIGKILL);
        deviceA.Finish(a);
        FAIL() << "device A never loaded";
    }
    ::kill(a.Pid, SIGSTOP);  // A holds the profile it loaded, with little play time

    std::vector<std::string> longFrames = SignedIn(store, deviceB.Dir() / "b.json");
    longFrames.insert(longFrames.end(), {"--fixed-dt", "0.25"});
    GameRun b = deviceB.Run("on load\n30 press Canvas/Main/Options\n30.5 press Canvas/Options/PlayMusic\n"
                            "31 press Canvas/Options/Back\n32 quit\n",
                            longFrames);
    ::kill(a.Pid, SIGCONT);
    GameRun aRun = deviceA.Finish(a);
    ASSERT_EQ(b.Status, 0) << b.Errors;
    ASSERT_EQ(aRun.Status, 0) << aRun.Errors;
    EXPECT_EQ(b.Values("commit", "ok"), (std::vector<std::string>{"true", "true"}));
    EXPECT_EQ(aRun.Values("commit", "ok"), (std::vector<std::string>{"true", "true"}));
    EXPECT_LT(ReadJsonFile(deviceA.Dir() / "a.json")["PlayTimeSeconds"].get<float>(),
              ReadJsonFile(deviceB.Dir() / "b.json")["PlayTimeSeconds"].get<float>())
        << "A's commits carry less play time than B's";

    GameRun c = deviceC.Run(StartAndQuit, SignedIn(store, deviceC.Dir() / "c.json"));
    ASSERT_EQ(c.Status, 0) << c.Errors;
    EXPECT_EQ(c.Values("load", "source"), std::vector<std::string>{"cloud"});
    nlohmann::json seen = ReadJsonFile(deviceC.Dir() / "c.json");
    ASSERT_TRUE(seen.is_object());
    EXPECT_EQ(seen["PlaySound"], false) << "A's last commit stands";
    EXPECT_EQ(seen["PlayMusic"], true);
}

// Another program holds the store for good once the game has started: its commits cannot be made,
// and the change goes to the local file, which wins the next start.
TEST(CloudSaveTest, CommitsThatCannotBeMadeLeaveTheChangeInTheLocalFile) {
    GameRunner device;
    const fs::path store = device.Dir() / "account.sqlite";
    GameRunner::Started run = device.Start(SoundOffAt(3.0, "on error\n0.5 quit\n"),
                                           SignedIn(store, device.Dir() / "locked.json"));
    std::atomic<bool> gameDone{false};
    std::atomic<bool> locked{false};
    std::thread holder([&] {
        if (!TraceShows(device.TraceFile(run.Index), "load")) return;
        sqlite3* db = nullptr;
        sqlite3_open(store.c_str(), &db);
        locked = sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
        while (!gameDone) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    });
    GameRun first = device.Finish(run, LockedRunLimit);
    gameDone = true;
    holder.join();
    ASSERT_TRUE(locked);
    ASSERT_EQ(first.Status, 0) << first.Errors;
    EXPECT_EQ(first.Values("commit", "ok"), (std::vector<std::string>{"false", "false"}))
        << "the open for leaving the options fails; the quit's wait runs out before its open is answered";
    std::vector<std::string> errors = first.Values("error", "what");
    ASSERT_EQ(errors.size(), 3u) << first.Errors;
    EXPECT_NE(errors[0].find("cloud save failed; the local file holds the profile"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("not ready when due"), std::string::npos) << errors[1];
    EXPECT_NE(errors[2].find("cloud save failed; the local file holds the profile"), std::string::npos) << errors[2];
    EXPECT_TRUE(first.Values("save", "target").empty()) << "no open succeeded, and the mirror has no event of its own";

    GameRun next = device.Run(StartAndQuit, SignedIn(store, device.Dir() / "next.json"));
    ASSERT_EQ(next.Status, 0) << next.Errors;
    EXPECT_EQ(next.Values("load", "source"), std::vector<std::string>{"file"});
    EXPECT_EQ(next.Values("commit", "ok"), (std::vector<std::string>{"true", "true"})) << "and goes up";
    nlohmann::json profile = ReadJsonFile(device.Dir() / "next.json");
    ASSERT_TRUE(profile.is_object());
    EXPECT_EQ(profile["PlaySound"], false);
}

}  // namespace
}  // namespace hd
