// Two linked devices of one player commit at the same moment: every answer each game gives is what
// the server kept, the data that stands is the last that stood and every other version is in the
// history. A version restored from the history, as a support tool would, reaches the next start.
#include <gtest/gtest.h>

#include <pqxx/pqxx>

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>

#include "ServerGame.h"
#include "ServicesClient.h"

namespace hd {
namespace {

using SharedPlayerTest = ServerGameTest;

constexpr auto LockWait = std::chrono::seconds(60);
constexpr auto LockPoll = std::chrono::milliseconds(20);

// Holds every saved game's row in a transaction of its own, so that commits wait at the database
// until Release lets them all go at once.
class SavedGamesLock {
public:
    explicit SavedGamesLock(const server::testing::PostgresServer& db)
        : db_(db), conn_(db.ConnectionString()), tx_(conn_) {
        tx_.exec("SELECT 1 FROM saved_games FOR UPDATE");
    }
    // Until `count` requests wait on the lock, a bounded time.
    bool Waiting(int count) const {
        for (auto giveUp = std::chrono::steady_clock::now() + LockWait; std::chrono::steady_clock::now() < giveUp;) {
            if (std::stoi(db_.Query("SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock'")) >= count)
                return true;
            std::this_thread::sleep_for(LockPoll);
        }
        return false;
    }
    void Release() { tx_.commit(); }

private:
    const server::testing::PostgresServer& db_;
    pqxx::connection conn_;
    pqxx::work tx_;
};

std::vector<bool> Answers(const GameRun& run) {
    std::vector<bool> stood;
    for (const nlohmann::json& e : run.All("commit")) stood.push_back(e["ok"].get<bool>());
    return stood;
}

// A's rounds switch the sound, B's switch the joystick off once and then the music: every record
// tells by its joystick setting which device made it.
TEST_F(SharedPlayerTest, TwoDevicesCommittingAtOnceGetTrueAnswersAndEveryVersionIsKept) {
    GameRunner a, b;
    Linking linking = Link(a, b);
    ASSERT_EQ(linking.Linked.Values("link", "ok"), std::vector<std::string>{"true"}) << linking.Linked.Errors;
    const std::vector<KeptSave> before = Kept(a);
    ASSERT_TRUE(before.front().Version);
    const int64_t firstVersion = *before.front().Version;
    const int64_t lastEntry = before.size() > 1 ? before[1].Entry : 0;
    const bool joystickOfA = before.front().Data.at("UsingJoystick").get<bool>();

    SavedGamesLock lock(*db);
    GameRunner::Started runA = a.Start("on load\n" + OptionsRound("PlaySound") + OptionsRound("PlaySound") +
                                           "0.5 quit\n",
                                       Online(a, "a-at-once.json"));
    GameRunner::Started runB = b.Start("on load\n" + OptionsRound("UseJoystick") + OptionsRound("PlayMusic") +
                                           "0.5 quit\n",
                                       Online(b, "b-at-once.json"));
    const bool bothWaited = lock.Waiting(2);
    lock.Release();
    GameRun ranA = a.Finish(runA), ranB = b.Finish(runB);
    ASSERT_TRUE(bothWaited) << "both first commits were to meet at the database";
    ASSERT_EQ(ranA.Status, 0) << ranA.Errors;
    ASSERT_EQ(ranB.Status, 0) << ranB.Errors;
    for (const GameRun* run : {&ranA, &ranB}) {
        EXPECT_EQ(run->Values("load", "source"), std::vector<std::string>{"cloud"});
        EXPECT_EQ(run->All("commit").size(), 3u) << "two rounds and the quit";
        // A commit that did not stand is kept in the local file; nothing failed.
        const size_t lost = std::ranges::count(Answers(*run), false);
        EXPECT_EQ(run->All("error").size(), lost);
        for (const std::string& what : run->Values("error", "what"))
            EXPECT_TRUE(what.starts_with("cloud save did not stand")) << what;
    }

    // The versions made at once, by device, oldest play first.
    std::map<bool, std::vector<KeptSave>> byJoystick;
    std::vector<int64_t> versions;
    int conflicts = 0;
    for (const KeptSave& k : Kept(a)) {
        const bool made = k.Entry == 0 || k.Entry > lastEntry;
        if (!made || (k.Version && *k.Version <= firstVersion)) continue;
        byJoystick[k.Data.at("UsingJoystick").get<bool>()].push_back(k);
        if (k.Version) versions.push_back(*k.Version);
        if (k.Reason == "lost") ++conflicts;
    }
    EXPECT_GE(conflicts, 1) << "the first commits met: one of them lost or was beaten";
    std::ranges::sort(versions);
    std::vector<int64_t> everyVersion(versions.size());
    for (size_t i = 0; i < everyVersion.size(); ++i) everyVersion[i] = firstVersion + 1 + static_cast<int64_t>(i);
    EXPECT_EQ(versions, everyVersion) << "each version that stood kept once, none missing";
    const KeptSave standing = Kept(a).front();
    ASSERT_TRUE(standing.Version);
    EXPECT_EQ(*standing.Version, firstVersion + static_cast<int64_t>(versions.size()))
        << "the data that stands is the last that stood";

    const std::map<bool, std::pair<const GameRun*, std::string>> devices = {
        {joystickOfA, {&ranA, (a.Dir() / "a-at-once.json").string()}},
        {!joystickOfA, {&ranB, (b.Dir() / "b-at-once.json").string()}}};
    for (auto& [joystick, device] : devices) {
        std::vector<KeptSave>& made = byJoystick[joystick];
        std::ranges::sort(made, {}, &KeptSave::Played);
        std::vector<bool> keptAsVersions;
        for (const KeptSave& k : made) keptAsVersions.push_back(k.Version.has_value());
        EXPECT_EQ(keptAsVersions, Answers(*device.first))
            << "the device with the joystick " << (joystick ? "on" : "off")
            << ": each commit answered as standing is a version, each other one kept as lost";
        ASSERT_FALSE(made.empty());
        EXPECT_EQ(made.back().Data, ReadJsonFile(device.second)) << "the quit's commit carries the last profile";
    }
    EXPECT_TRUE(standing.Data == ReadJsonFile(devices.at(true).second) ||
                standing.Data == ReadJsonFile(devices.at(false).second));
}

// As a support tool would: the player's first version, with the sound still on, stands again and
// is what the next start of a device without a longer-played profile of its own plays with (the
// device that played on mirrors its own profile, with more play time, and would put it back); the
// versions it replaced stay in the history.
TEST_F(SharedPlayerTest, AVersionRestoredFromTheHistoryReachesTheGameAtItsNextStart) {
    GameRunner device;
    // The options wait for the Menu's commit: a commit carries the profile of when its open is answered.
    GameRun played = device.Run("on load\n0.5 press Canvas/Main/Play\non death\n1.5 press Canvas/DeathButtons/Menu\n"
                                "on commit\n" +
                                    OptionsRound("PlaySound") + "0.5 quit\n",
                                Online(device, "played.json"));
    ASSERT_EQ(played.Status, 0) << played.Errors;
    EXPECT_EQ(played.Values("commit", "ok"), (std::vector<std::string>{"true", "true", "true"}))
        << "the death screen's Menu, the options and the quit";
    const nlohmann::json last = ReadJsonFile(device.Dir() / "played.json");
    ASSERT_EQ(last.value("PlaySound", true), false);
    std::vector<KeptSave> kept = Kept(device);
    ASSERT_EQ(kept.size(), 3u);
    const KeptSave first = kept.back();
    ASSERT_EQ(first.Version, 1);
    ASSERT_EQ(first.Data.value("PlaySound", false), true);
    EXPECT_GT(first.Data.value("BestTime", 0.0), 0) << "the run's best is in the first version";

    server::testing::ServicesClient support(server->Port());
    support.UseToken(TokenOf(device));
    server::testing::Answer restored =
        support.Post(std::string("/v1/saves/") + SaveName + "/restore", {{"entry", first.Entry}});
    ASSERT_EQ(restored.Status, 200) << restored.Body;
    EXPECT_EQ(restored.Body["version"], 4);

    GameRunner reinstalled;
    std::filesystem::copy_file(device.Dir() / "data" / "services-token", reinstalled.Dir() / "data" / "services-token");
    GameRun next = reinstalled.Run("on load\n1.0 quit\n", Online(reinstalled, "next.json"));
    ASSERT_EQ(next.Status, 0) << next.Errors;
    EXPECT_EQ(next.Values("load", "source"), std::vector<std::string>{"cloud"});
    EXPECT_EQ(next.Values("commit", "ok"), std::vector<std::string>{"true"});
    const nlohmann::json now = ReadJsonFile(reinstalled.Dir() / "next.json");
    ASSERT_TRUE(now.is_object());
    EXPECT_EQ(WithoutPlayTime(now), WithoutPlayTime(first.Data));
    EXPECT_GE(now["PlayTimeSeconds"].get<double>(), first.Played);
    EXPECT_EQ(Stored(device), now) << "the quit commits on top of the restored version";
    kept = Kept(device);
    EXPECT_EQ(kept.front().Version, 5);
    EXPECT_NE(std::ranges::find_if(kept, [&](const KeptSave& k) { return k.Version == 3 && k.Data == last; }),
              kept.end())
        << "the version the restore replaced is in the history";
}

}  // namespace
}  // namespace hd
