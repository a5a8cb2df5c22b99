// The server killed during commits, and the database restarted under the server.
#include <signal.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include "Base64.h"
#include "ServicesFixture.h"

namespace hd::server::testing {
namespace {

using FaultTest = ServicesTest;

// Keeps several players committing while the server is killed or its database restarted, then
// checks that no commit answered as done has gone missing. CommitLoad runs one thread per player
// and records the versions and data that were acknowledged. A test starts the load, causes the
// fault, lets the load go on for a while and stops it; ExpectEveryAckedCommitKept then compares
// the record with what the server returns.
constexpr int Players = 6;
// Far below the --history-keep of 100000 the tests pass, so a version missing at the end cannot be
// explained by trimming.
constexpr int MaxCommitsEach = 2000;
constexpr auto LoadBefore = std::chrono::milliseconds(700);
// Looked at between commits, so a request already under way is not cut short.
constexpr auto LoadAtMost = std::chrono::seconds(30);

// Each player's commits in turn, from the version the last answer gave; records what was answered as done.
class CommitLoad {
public:
    // Keeps a reference, so the clients must outlive the load. The record gets its full size here;
    // the threads fill their own slots and never resize it.
    explicit CommitLoad(std::vector<ServicesClient>& players) : players_(players), acked_(players.size()) {}

    void Start() {
        for (size_t p = 0; p < players_.size(); ++p) threads_.emplace_back([this, p] { Commits(p); });
    }
    // Lets the threads finish their current turn and joins them. Acked hands out the record
    // without a lock, so read it after this.
    void Stop() {
        stop_ = true;
        for (auto& t : threads_) t.join();
    }
    // (version, data) of every commit answered as standing, per player.
    const std::vector<std::map<int64_t, std::string>>& Acked() const { return acked_; }
    // Atomic, so a test can read it while the load still runs, as the restart test does to get its
    // count before the fault.
    int Answered() const { return answered_; }
    int Unavailable() const { return unavailable_; }

private:
    void Commits(size_t p) {
        auto deadline = std::chrono::steady_clock::now() + LoadAtMost;
        int64_t version = 0;
        for (int i = 0; i < MaxCommitsEach && !stop_ && std::chrono::steady_clock::now() < deadline; ++i) {
            // The text differs for every player and try, so data stored under the wrong version
            // shows up in the final comparison.
            std::string data = "player " + std::to_string(p) + " commit " + std::to_string(i);
            // The try's number serves as played time, so it grows with each commit. If commit 5
            // was stored but its answer lost, commit 6 from the old version conflicts yet wins
            // with more played time.
            Answer a = ServicesTest::Commit(players_[p], "main", version, i, data);
            if (a.Status == 200 && a.Body["stood"].get<bool>()) {
                version = a.Body["version"];
                std::lock_guard lock(mutex_);
                acked_[p][version] = data;
                ++answered_;
            } else if (a.Status == 200 || a.Status == 409) {
                // An earlier commit of ours was done without its answer reaching us: open again.
                version = players_[p].Get("/v1/saves/main").Body.value("version", version);
            } else {
                // The pause keeps an outage from using up the tries: 500 ms without the database
                // costs about 25 of the 2000 at most.
                if (a.Status == 503) ++unavailable_;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                auto open = players_[p].Get("/v1/saves/main");
                // If opening fails too, the old version stays and the next try goes out from it.
                if (open.Status == 200) version = open.Body["version"];
            }
        }
    }

    std::vector<ServicesClient>& players_;
    std::vector<std::map<int64_t, std::string>> acked_;
    std::vector<std::thread> threads_;
    std::atomic<bool> stop_{false};
    std::atomic<int> answered_{0}, unavailable_{0};
    std::mutex mutex_;
};

// Every commit answered as done is the stored data or, replaced since, in the history under its version.
void ExpectEveryAckedCommitKept(std::vector<ServicesClient>& players, const CommitLoad& load) {
    for (size_t p = 0; p < players.size(); ++p) {
        // Data by version, gathered from the stored save and from its history; a version may be
        // found in either.
        std::map<int64_t, std::string> kept;
        Answer current = players[p].Get("/v1/saves/main/data");
        ASSERT_EQ(current.Status, 200) << current.Body;
        kept[current.Body["version"]] = Base64::Decode(current.Body["data"].get<std::string>()).value();
        Answer history = players[p].Get("/v1/saves/main/history");
        for (const auto& e : history.Body["entries"]) {
            // Data that lost a conflict has no version and was not answered as standing, so there
            // is nothing to match it with.
            if (e["version"].is_null()) continue;
            Answer entry = players[p].Get("/v1/saves/main/history/" + std::to_string(e["entry"].get<int64_t>()));
            kept[e["version"]] = Base64::Decode(entry.Body["data"].get<std::string>()).value();
        }
        // Checked in this direction only: the server may hold more than was acknowledged, such as
        // a commit whose answer was lost in the kill.
        for (const auto& [version, data] : load.Acked()[p]) {
            auto it = kept.find(version);
            ASSERT_NE(it, kept.end()) << "player " << p << " version " << version << " is gone";
            EXPECT_EQ(it->second, data) << "player " << p << " version " << version;
        }
    }
}

std::vector<ServicesClient> SignedIn(int port) {
    std::vector<ServicesClient> players;
    for (int i = 0; i < Players; ++i) {
        players.emplace_back(port);
        players.back().SignInNew();
    }
    return players;
}

TEST_F(FaultTest, CommitsAnsweredAsDoneSurviveTheServerBeingKilled) {
    // History deep enough for every commit of the run.
    ServicesProcess server(Db().ConnectionString(), {"--rate-limit", "100000", "--rate-burst", "100000",
                                                     "--history-keep", "100000", "--quiet"});
    std::vector<ServicesClient> players = SignedIn(server.Port());
    CommitLoad load(players);
    load.Start();
    std::this_thread::sleep_for(LoadBefore);
    // SIGKILL cannot be caught, so the server gets no chance to finish or write anything; what was
    // acknowledged must already be in the database.
    server.Kill(SIGKILL);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    server.Start();
    std::this_thread::sleep_for(LoadBefore);
    load.Stop();
    // More than 60 commits in total, since with an empty record the check below would pass without
    // comparing anything.
    EXPECT_GT(load.Answered(), Players * 10);
    ExpectEveryAckedCommitKept(players, load);
}

TEST_F(FaultTest, TheServerReconnectsWhenTheDatabaseRestarts) {
    // Four connections for six players, so the load shares pooled connections when the database
    // goes away.
    ServicesProcess server(Db().ConnectionString(), {"--rate-limit", "100000", "--rate-burst", "100000",
                                                     "--history-keep", "100000", "--quiet", "--pool-size", "4"});
    std::vector<ServicesClient> players = SignedIn(server.Port());
    CommitLoad load(players);
    load.Start();
    std::this_thread::sleep_for(LoadBefore);
    int before = load.Answered();
    Db().Stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Db().Start();
    std::this_thread::sleep_for(LoadBefore);
    load.Stop();
    // Shows that the load was really running before the restart; otherwise the comparison with the
    // later count would say little.
    EXPECT_GT(before, 0);
    EXPECT_GT(load.Answered(), before) << "no commit went through after the restart";
    ExpectEveryAckedCommitKept(players, load);
    // Every pooled connection was replaced: requests go through at once.
    for (auto& player : players) EXPECT_EQ(player.Get("/v1/saves/main").Status, 200);
}

}  // namespace
}  // namespace hd::server::testing
