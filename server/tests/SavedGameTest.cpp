// Saved games: what a commit answers and stores, the history, restoring from it.
#include <atomic>
#include <set>
#include <thread>

#include "Base64.h"
#include "ServicesFixture.h"

namespace hd::server::testing {
namespace {

using SavedGameTest = ServicesTest;

// Every case starts from a saved game committed twice: version 1 "one" (100 s), then version 2 "two" (200 s).
struct CommitCase {
    const char* What;
    int64_t Opened;
    double Played;
    int Status;
    bool Stood;
    bool Conflict;
    int64_t StoredVersion;
    double StoredPlayed;
    const char* StoredData;
    const char* NewestHistoryReason;  // Of the entry the commit added; "" for none.
};

const CommitCase CommitCases[] = {
    {"the open's version is current: replaced, even with less played time", 2, 50, 200, true, false, 3, 50,
     "given", "replaced"},
    {"the open's version is current, more played time", 2, 300, 200, true, false, 3, 300, "given", "replaced"},
    {"changed since the open, more played time: the given data wins", 1, 250, 200, true, true, 3, 250, "given",
     "lost"},
    {"changed since the open, less played time: the stored data stays", 1, 150, 200, false, true, 2, 200, "two",
     "lost"},
    {"changed since the open, as much played time: the stored data stays", 1, 200, 200, false, true, 2, 200,
     "two", "lost"},
    {"opened before the first commit, less played time", 0, 10, 200, false, true, 2, 200, "two", "lost"},
    {"a version that was never stored: nothing changes", 3, 900, 409, false, false, 2, 200, "two", ""},
};

TEST_F(SavedGameTest, CommitsFollowTheOpenedVersionAndPlayedTime) {
    for (const CommitCase& c : CommitCases) {
        SCOPED_TRACE(c.What);
        ServicesClient device = NewPlayer();
        ASSERT_EQ(Commit(device, "main", 0, 100, "one").Body["version"], 1);
        ASSERT_EQ(Commit(device, "main", 1, 200, "two").Body["version"], 2);
        size_t historyBefore = device.Get("/v1/saves/main/history").Body["entries"].size();

        Answer a = Commit(device, "main", c.Opened, c.Played, "given");
        ASSERT_EQ(a.Status, c.Status) << a.Body;
        if (c.Status == 200) {
            EXPECT_EQ(a.Body["stood"], c.Stood);
            EXPECT_EQ(a.Body["conflict"], c.Conflict);
            EXPECT_EQ(a.Body["version"], c.StoredVersion);
            EXPECT_EQ(a.Body["played_seconds"], c.StoredPlayed);
        }
        Answer open = device.Get("/v1/saves/main");
        EXPECT_EQ(open.Body["version"], c.StoredVersion);
        EXPECT_EQ(open.Body["played_seconds"], c.StoredPlayed);
        EXPECT_EQ(StoredData(device, "main"), c.StoredData);

        auto entries = device.Get("/v1/saves/main/history").Body["entries"];
        if (*c.NewestHistoryReason == '\0') {
            EXPECT_EQ(entries.size(), historyBefore);
            continue;
        }
        ASSERT_EQ(entries.size(), historyBefore + 1);
        EXPECT_EQ(entries[0]["reason"], c.NewestHistoryReason);
        // The history keeps whichever data does not stand now.
        Answer kept = device.Get("/v1/saves/main/history/" + std::to_string(entries[0]["entry"].get<int64_t>()));
        std::string keptData = Base64::Decode(kept.Body["data"].get<std::string>()).value();
        EXPECT_EQ(keptData, c.Stood ? "two" : "given");
        EXPECT_EQ(entries[0]["version"].is_null(), !c.Stood);
    }
}

TEST_F(SavedGameTest, ANewSavedGameOpensAtVersionZeroWithNoData) {
    ServicesClient device = NewPlayer();
    Answer open = device.Get("/v1/saves/fresh");
    EXPECT_EQ(open.Status, 200);
    EXPECT_EQ(open.Body["version"], 0);
    EXPECT_EQ(open.Body["played_seconds"], 0);
    EXPECT_EQ(StoredData(device, "fresh"), "");
    EXPECT_TRUE(device.Get("/v1/saves/fresh/history").Body["entries"].empty());
}

// Devices of one player commit at once, each from the same open: every answer is true and nothing is lost.
TEST_F(SavedGameTest, CommitsAtOnceAnswerTruthfullyAndKeepEveryVersion) {
    constexpr int Devices = 8;
    ServicesClient owner = NewPlayer();
    ASSERT_EQ(Commit(owner, "main", 0, 1, "start").Status, 200);
    std::vector<nlohmann::json> answers(Devices);
    std::vector<double> played(Devices);
    for (int i = 0; i < Devices; ++i) played[i] = 10.0 * ((i * 3) % Devices + 1);  // Scrambled against arrival.
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < Devices; ++i) {
        threads.emplace_back([&, i] {
            ServicesClient device = Device();
            device.UseToken(owner.Token());
            ready++;
            while (ready < Devices) std::this_thread::yield();
            answers[i] = Commit(device, "main", 1, played[i], "device " + std::to_string(i)).Body;
        });
    }
    for (auto& t : threads) t.join();

    int stood = 0;
    for (const auto& a : answers) stood += a["stood"].get<bool>();
    EXPECT_GE(stood, 1);
    // The longest played time stands at the end, whatever the order.
    Answer open = owner.Get("/v1/saves/main");
    EXPECT_EQ(open.Body["played_seconds"], 10.0 * Devices);
    EXPECT_EQ(open.Body["version"], 1 + stood);
    std::set<std::string> seen = {StoredData(owner, "main")};
    Answer history = owner.Get("/v1/saves/main/history");
    for (const auto& e : history.Body["entries"]) {
        Answer kept = owner.Get("/v1/saves/main/history/" + std::to_string(e["entry"].get<int64_t>()));
        seen.insert(Base64::Decode(kept.Body["data"].get<std::string>()).value());
    }
    EXPECT_TRUE(seen.contains("start"));
    for (int i = 0; i < Devices; ++i) EXPECT_TRUE(seen.contains("device " + std::to_string(i))) << i;
    // An answer that stood gives the commit's own played time; one that did not, a played time at least as long.
    for (int i = 0; i < Devices; ++i) {
        if (answers[i]["stood"].get<bool>()) {
            EXPECT_EQ(answers[i]["played_seconds"], played[i]);
        } else {
            EXPECT_GE(answers[i]["played_seconds"].get<double>(), played[i]);
        }
    }
}

TEST_F(SavedGameTest, AnEntryOfTheHistoryCanBeRestored) {
    ServicesClient device = NewPlayer();
    Commit(device, "main", 0, 10, "alpha");
    Commit(device, "main", 1, 20, "beta");
    Commit(device, "main", 2, 30, "gamma");
    auto entries = device.Get("/v1/saves/main/history").Body["entries"];
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0]["version"], 2);
    EXPECT_EQ(entries[1]["version"], 1);
    int64_t alpha = entries[1]["entry"];

    Answer restored = device.Post("/v1/saves/main/restore", {{"entry", alpha}});
    ASSERT_EQ(restored.Status, 200) << restored.Body;
    EXPECT_EQ(restored.Body["version"], 4);
    EXPECT_EQ(restored.Body["played_seconds"], 10);
    EXPECT_EQ(StoredData(device, "main"), "alpha");
    entries = device.Get("/v1/saves/main/history").Body["entries"];
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0]["version"], 3);  // "gamma" is kept in turn.
    EXPECT_EQ(device.Post("/v1/saves/main/restore", {{"entry", alpha + 1000}}).Status, 404);
    // A device that opened before the restore conflicts with it like with any other commit.
    Answer late = Commit(device, "main", 3, 40, "delta");
    EXPECT_TRUE(late.Body["conflict"]);
    EXPECT_TRUE(late.Body["stood"]);
}

TEST_F(SavedGameTest, TheHistoryKeepsTheNewestVersionsUpToItsLimit) {
    // The suite's server keeps 100 versions, trimmed at every tenth: after 125 commits, the newest 100 to 109.
    ServicesClient device = NewPlayer();
    for (int v = 0; v < 125; ++v) ASSERT_EQ(Commit(device, "main", v, v, std::to_string(v)).Status, 200);
    auto entries = device.Get("/v1/saves/main/history").Body["entries"];
    ASSERT_GE(entries.size(), 100u);
    ASSERT_LE(entries.size(), 109u);
    for (size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(entries[i]["version"], 124 - static_cast<int>(i));
}

}  // namespace
}  // namespace hd::server::testing
