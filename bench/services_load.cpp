// Load on the game-services server: simulated players against a server and a PostgreSQL that this program
// starts itself on loopback, then the same database under pgbench, then the board at a million scores.
// Usage: services_load [--players N] [--seconds S] [--connections C] [--pool P] [--board-rows R] [--rounds N]
//                      [--no-fsync]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <queue>
#include <random>
#include <regex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <pqxx/pqxx>

#include "Base64.h"
#include "PostgresServer.h"
#include "ServicesClient.h"
#include "ServicesProcess.h"

namespace {

using namespace hd::server::testing;
using Clock = std::chrono::steady_clock;

// Counts given on the command line are brought into range by Parse; the defaults here are used as
// they stand.
struct Options {
    int Players = 1000;
    int Seconds = 20;
    int Connections = 32;
    int Pool = 16;
    int BoardRows = 1000000;
    int Rounds = 5;  // Of the service's commits and pgbench in turn.
    bool Fsync = true;
};

// How often a simulated player does each thing, in seconds of its play.
constexpr double CommitEvery = 5;
// Each simulated death posts one score, so a player makes four commits for every score.
constexpr double DeathEvery = 20;
constexpr double BoardEvery = 60;
// A player that reaches this many actions is not queued again, so a run could empty its queue and
// end before its time is up.
constexpr int MaxEventsPerPlayer = 100000;
constexpr int BoardSamples = 200;
// Each sample runs both counting queries once, so twenty samples cost forty queries for each place
// on the board.
constexpr int CountSamples = 20;
constexpr const char* BoardName = "leaderboard_survival_times";

// The values index OpNames and the arrays in Samples: a new operation goes before OpCount, with
// its name at the same position below.
enum Op { SignIn, Commit, Score, Board, OpCount };
constexpr const char* OpNames[] = {"sign-in", "commit", "score", "board"};

// Token and Version live on from phase to phase, while Simulation::Run sets the event count and
// the three due times anew. Version starts at 0 and is what the next commit names as the version
// it was opened from.
struct Player {
    std::string Token;
    int64_t Version = 0;
    double Played = 0;
    double NextCommit = 0, NextDeath = 0, NextBoard = 0;  // Seconds since the start of the run.
    int Events = 0;
};

// Each worker fills a Samples of its own, so recording needs no lock; they are merged once the
// threads are joined. Failed requests are timed as well, so Ms holds them too and Failures says
// how many they were.
struct Samples {
    std::vector<double> Ms[OpCount];
    int Failures[OpCount] = {};
    void Merge(const Samples& other) {
        for (int op = 0; op < OpCount; ++op) {
            Ms[op].insert(Ms[op].end(), other.Ms[op].begin(), other.Ms[op].end());
            Failures[op] += other.Failures[op];
        }
    }
};

// Takes its own copy because it sorts. The index is p times the count, rounded down and capped at
// the last: five values at 0.5 give index 2, the true middle, while four also give index 2, the
// upper of the two middle ones. No values give 0.
double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

// About the size of the game's own record in JSON.
std::string SaveText(const Player& p) {
    std::string flags = "[true,false,true,false,false,true,false,false,true,false,false,false,true,false,false,false,false,false]";
    // The money and the play time follow Played, so the saved text changes from one commit to the
    // next; the money wraps at 5000.
    return "{\"PlayerMoney\":" + std::to_string(static_cast<int>(p.Played) % 5000) + ",\"SkinsUnlocked\":" + flags +
           ",\"ActiveSkin\":2,\"ZombieSkinsUnlocked\":" + flags + ",\"ActiveZombieSkins\":" + flags +
           ",\"AbilitiesUnlocked\":[true,false,true,false,false],\"AbilityUpgrades\":" + flags +
           ",\"ActiveAbility\":1,\"BestTime\":93.4,\"JoystickSize\":1.0,\"PlayTimeSeconds\":" +
           std::to_string(p.Played) + ",\"UsingJoystick\":true,\"PlayMusic\":true,\"PlaySound\":false}";
}

double Ms(Clock::time_point since) { return std::chrono::duration<double, std::milli>(Clock::now() - since).count(); }

// Sends the version the player last got back and takes over the new one from the answer, so a
// player's commits must go one after another.
bool DoCommit(ServicesClient& c, Player& p) {
    Answer a = c.Post("/v1/saves/HarrowduskSaveTest4/commits",
                      {{"opened_version", p.Version}, {"played_seconds", p.Played}, {"data", hd::server::Base64::Encode(SaveText(p))}});
    // The version is left as it was, so the player's next commit names the same opened version
    // again.
    if (a.Status != 200) return false;
    p.Version = a.Body["version"];
    return true;
}

// Players play from the start together; each does its next due thing, one at a time.
class Simulation {
public:
    // Keeps a reference to the players, who must already have their tokens from SignInAll. With
    // saturate set there are only commits, each due at once; otherwise players keep to the
    // intervals above.
    Simulation(int port, std::vector<Player>& players, int connections, bool saturate)
        : port_(port), players_(players), connections_(connections), saturate_(saturate) {}

    // Fills the queue, lets one thread per connection work it off until the time is up, then
    // merges their samples. The queue is not emptied first, so each run takes a new Simulation, as
    // main does.
    Samples Run(int seconds) {
        // The fixed seed gives the players the same starting times in every run.
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> phase(0, 1);
        for (size_t i = 0; i < players_.size(); ++i) {
            Player& p = players_[i];
            p.Events = 0;
            // A random part of the interval spreads the first commits out: a phase of 0.4 puts one
            // at 2 s. Without it all players would commit in the same instant every five seconds.
            p.NextCommit = saturate_ ? 0 : phase(rng) * CommitEvery;
            // A time far beyond any run, so that Next picks the commit each time.
            p.NextDeath = saturate_ ? 1e18 : phase(rng) * DeathEvery;
            p.NextBoard = saturate_ ? 1e18 : phase(rng) * BoardEvery;
            queue_.push({Next(p), i});
        }
        start_ = Clock::now();
        end_ = start_ + std::chrono::seconds(seconds);
        // Sized before the first thread starts, because the workers hold references to its
        // elements.
        std::vector<Samples> perWorker(connections_);
        std::vector<std::thread> workers;
        for (int w = 0; w < connections_; ++w) workers.emplace_back([this, w, &perWorker] { Work(perWorker[w]); });
        for (auto& t : workers) t.join();
        // Taken after the joins: requests begun before the end are finished and counted, so the
        // time can exceed the seconds asked for, and rates are worked out over the real time.
        elapsed_ = std::chrono::duration<double>(Clock::now() - start_).count();
        Samples all;
        for (const Samples& s : perWorker) all.Merge(s);
        return all;
    }
    double Elapsed() const { return elapsed_; }
    double WorstLagSeconds() const { return worstLag_; }

private:
    using Due = std::pair<double, size_t>;  // When, which player.

    static double Next(const Player& p) { return std::min({p.NextCommit, p.NextDeath, p.NextBoard}); }

    // One worker with its own client. Taking a player off the queue makes it this worker's alone
    // until it is pushed back, so its fields need no lock and it never has two requests under way.
    void Work(Samples& samples) {
        ServicesClient client(port_);
        for (;;) {
            Due due;
            {
                std::unique_lock lock(mutex_);
                if (queue_.empty() || Clock::now() >= end_) return;
                due = queue_.top();
                queue_.pop();
            }
            auto at = start_ + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(due.first));
            // The queue gives the earliest due time first, so when that one is past the end
            // nothing left in the queue can be due before it.
            if (at >= end_) return;
            // Sleeps without the lock, so that other workers can take players meanwhile. In a
            // saturated run the time is the start itself, already past, and there is no wait.
            std::this_thread::sleep_until(at);
            // How late the action starts; it grows when there are too few connections for the
            // players.
            double lag = std::chrono::duration<double>(Clock::now() - at).count();
            Player& p = players_[due.second];
            client.UseToken(p.Token);
            double now = due.first;
            // Comparing doubles for equality holds here, since Next returns one of the three
            // values unchanged. On a tie the commit goes first, then the score.
            Op op = p.NextCommit == Next(p) ? Commit : p.NextDeath == Next(p) ? Score : Board;
            auto t0 = Clock::now();
            bool ok = true;
            if (op == Commit) {
                // A saturated commit is always due at 0, so the play time is counted up by one
                // instead, from wherever the earlier phase left it.
                p.Played = saturate_ ? p.Played + 1 : now;
                ok = DoCommit(client, p);
                // Counted from the due time and not from the finish, so lateness does not shift
                // the schedule: a commit due at 3.2 s is followed by one at 8.2 s even if it ran
                // late.
                p.NextCommit = saturate_ ? 0 : now + CommitEvery;
            } else if (op == Score) {
                // The score is the run's time in tenths: 12.34 s gives 123, and it starts again
                // from 0 after 300 s.
                ok = client.Post(std::string("/v1/boards/") + BoardName + "/scores",
                                 {{"score", static_cast<int64_t>(now * 10) % 3000}}).Status == 200;
                p.NextDeath = now + DeathEvery;
            } else {
                ok = client.Get(std::string("/v1/boards/") + BoardName).Status == 200;
                p.NextBoard = now + BoardEvery;
            }
            // Recorded before the lock is taken, so waiting for the queue is not counted as the
            // server's time.
            samples.Ms[op].push_back(Ms(t0));
            if (!ok) ++samples.Failures[op];
            std::lock_guard lock(mutex_);
            worstLag_ = std::max(worstLag_, saturate_ ? 0.0 : lag);
            if (++p.Events < MaxEventsPerPlayer) queue_.push({saturate_ ? 0 : Next(p), due.second});
        }
    }

    int port_;
    std::vector<Player>& players_;
    int connections_;
    bool saturate_;
    // Guards queue_ and worstLag_. The start and end times are set before the workers begin and
    // only read by them.
    std::mutex mutex_;
    // std::greater turns the queue round, so that the earliest due time is on top.
    std::priority_queue<Due, std::vector<Due>, std::greater<>> queue_;
    Clock::time_point start_, end_;
    double elapsed_ = 0;
    double worstLag_ = 0;
};

// Signs in one new account for each player and stores its token. Every index is handed out once by
// the atomic counter, so the threads write to different players and need no lock.
Samples SignInAll(int port, std::vector<Player>& players, int connections) {
    std::atomic<size_t> next{0};
    std::vector<Samples> perWorker(connections);
    std::vector<std::thread> workers;
    for (int w = 0; w < connections; ++w) {
        // The worker's number is captured by value, because the loop variable changes while the
        // threads run.
        workers.emplace_back([&, w] {
            ServicesClient client(port);
            for (size_t i = next++; i < players.size(); i = next++) {
                auto t0 = Clock::now();
                client.SignInNew();
                perWorker[w].Ms[SignIn].push_back(Ms(t0));
                players[i].Token = client.Token();
            }
        });
    }
    for (auto& t : workers) t.join();
    Samples all;
    for (const Samples& s : perWorker) all.Merge(s);
    return all;
}

// Operations without samples get no row. The count and the throughput include failed requests; the
// last column tells how many.
void Report(const char* phase, const Samples& s, double seconds) {
    for (int op = 0; op < OpCount; ++op) {
        if (s.Ms[op].empty()) continue;
        std::printf("| %s | %s | %zu | %.0f/s | %.2f ms | %.2f ms | %d |\n", phase, OpNames[op], s.Ms[op].size(),
                    static_cast<double>(s.Ms[op].size()) / seconds, Percentile(s.Ms[op], 0.5),
                    Percentile(s.Ms[op], 0.99), s.Failures[op]);
    }
}

// Creates pgbench's own tables, a million accounts at scale 10, and must run before PgbenchTps.
void PgbenchInit(const PostgresServer& db) { db.RunTool("pgbench", {"-i", "-q", "-s", "10", db.ConnectionString()}, 600); }

// Runs as many clients as the service has pooled connections, so both sides load the database with
// equal concurrency. -N leaves out the updates of the small teller and branch tables, where
// clients would wait for each other's row locks.
double PgbenchTps(const PostgresServer& db, const Options& o, int seconds) {
    std::string out = db.RunTool("pgbench", {"-N", "-n", "-c", std::to_string(o.Pool), "-j", "8", "-T",
                                             std::to_string(seconds), db.ConnectionString()}, seconds + 120);
    std::smatch m;
    static const std::regex tps(R"(tps = ([0-9.]+) \(without initial connection time\))");
    if (!std::regex_search(out, m, tps)) {
        std::fprintf(stderr, "no tps in pgbench's output:\n%s\n", out.c_str());
        // Zero stands for no result; main then records a ratio of 0 instead of dividing by it.
        return 0;
    }
    return std::stod(m[1]);
}

// The rank's part of the board alone, in SQL: the plain count of better scores (the board's query before the
// score counts) and the count from the score counts, for the same scores on the same table.
void CountsAgainstPlainCount(const PostgresServer& db, std::span<const std::pair<const char*, int64_t>> places) {
    // A direct connection, so the times hold the database's work without the service's.
    pqxx::connection conn(db.ConnectionString());
    pqxx::nontransaction tx(conn);
    std::printf("\n| player | plain count p50 | from the score counts p50 |\n|---|---|---|\n");
    for (auto [what, score] : places) {
        std::vector<double> plain, counted;
        int64_t plainRank = 0, countedRank = 0;
        // The two queries alternate, so that a slow moment of the machine touches both. Only
        // strictly better scores count, so equal scores share a rank and the best gets 1.
        for (int i = 0; i < CountSamples; ++i) {
            auto s = Clock::now();
            plainRank = tx.exec_params1("SELECT count(*) + 1 FROM best_scores WHERE board = 'million' AND score > $1",
                                        score)[0].as<int64_t>();
            plain.push_back(Ms(s));
            s = Clock::now();
            countedRank = tx.exec_params1("SELECT hd_better_scores('million', $1) + 1", score)[0].as<int64_t>();
            counted.push_back(Ms(s));
        }
        std::printf("| %s | %.2f ms | %.2f ms%s |\n", what, Percentile(plain, 0.5), Percentile(counted, 0.5),
                    plainRank == countedRank ? "" : " (A DIFFERENT RANK)");
    }
}

// Fills a board in the database, then reads it through the service as three new players. The
// trigger is switched off and on inside one transaction, so a failed fill rolls back and leaves it
// enabled.
void BoardAtScale(const PostgresServer& db, int port, int rows) {
    std::printf("\nboard at %d scores: filling...\n", rows);
    std::fflush(stdout);
    auto t0 = Clock::now();
    // A load this size is counted in one statement, as the migration counts the scores already there; the
    // trigger's row by row would take minutes.
    db.Sql("BEGIN; ALTER TABLE best_scores DISABLE TRIGGER best_scores_counted; "
           "WITH p AS (INSERT INTO players SELECT FROM generate_series(1, " + std::to_string(rows) +
           ") RETURNING id) INSERT INTO best_scores (board, player, score, posted_at) "
           "SELECT 'million', id, (random() * 6000000)::bigint, now() - random() * interval '30 days' FROM p; "
           "INSERT INTO score_counts (board, shift, bucket, slot, players) "
           "SELECT b.board, w.shift, b.score >> w.shift, hd_score_slot(b.player), count(*) FROM best_scores b, "
           "unnest(hd_score_shifts()) AS w(shift) WHERE b.board = 'million' GROUP BY 1, 2, 3, 4; "
           "ALTER TABLE best_scores ENABLE TRIGGER best_scores_counted; COMMIT");
    // Gives the planner statistics for the new rows. VACUUM cannot run inside a transaction block,
    // so it stands apart from the fill.
    db.Sql("VACUUM ANALYZE best_scores");
    db.Sql("VACUUM ANALYZE score_counts");
    std::printf("filled in %.1f s\n", Ms(t0) / 1000);
    // Three players: near the top, in the middle, at the bottom (the rank counts every better score).
    const std::pair<const char*, int64_t> places[] = {{"near the top", 5999000}, {"middle", 3000000}, {"bottom", 1}};
    // Filled scores are spread evenly up to 6,000,000, so with a million rows 5,999,000 should
    // rank near 167 and 3,000,000 near 500,000.
    std::printf("| player | rank | board p50 | board p99 |\n|---|---|---|---|\n");
    for (auto [what, score] : places) {
        ServicesClient c(port);
        c.SignInNew();
        c.Post("/v1/boards/million/scores", {{"score", score}});
        std::vector<double> ms;
        int64_t rank = 0;
        for (int i = 0; i < BoardSamples; ++i) {
            auto s = Clock::now();
            Answer a = c.Get("/v1/boards/million");
            ms.push_back(Ms(s));
            // The rank shown is that of the last successful answer, or 0 if none succeeded.
            if (a.Status == 200) rank = a.Body["mine"]["rank"];
        }
        std::printf("| %s | %lld | %.2f ms | %.2f ms |\n", what, static_cast<long long>(rank), Percentile(ms, 0.5),
                    Percentile(ms, 0.99));
    }
    CountsAgainstPlainCount(db, places);
}

Options Parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument and moves past it. A missing or unreadable number gives 0, which
        // the limits below then raise: --pool without a number means 1, while --board-rows without
        // one means 0 and skips the board.
        auto value = [&] { return i + 1 < argc ? std::atoi(argv[++i]) : 0; };
        if (a == "--players") o.Players = std::max(1, value());
        else if (a == "--seconds") o.Seconds = std::clamp(value(), 1, 3600);
        else if (a == "--connections") o.Connections = std::clamp(value(), 1, 512);
        else if (a == "--pool") o.Pool = std::clamp(value(), 1, 200);
        else if (a == "--board-rows") o.BoardRows = std::max(0, value());
        else if (a == "--rounds") o.Rounds = std::clamp(value(), 1, 100);
        else if (a == "--no-fsync") o.Fsync = false;
        else {
            std::fprintf(stderr, "usage: services_load [--players N] [--seconds S] [--connections C] [--pool P] "
                                 "[--board-rows R] [--rounds N] [--no-fsync]\n");
            std::exit(2);
        }
    }
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    Options o = Parse(argc, argv);
    PostgresOptions pg;
    pg.Fsync = o.Fsync;
    // Room for the service's pool, for as many pgbench clients and for twenty more: a pool of 16
    // allows 52.
    pg.MaxConnections = o.Pool * 2 + 20;
    pg.ExtraConfig = "shared_buffers = 512MB\n";
    PostgresServer db(pg);
    // Declared after the database, so it is destroyed before it. The rate limits are set very high
    // because all players sign in from one address, which the server would otherwise slow down.
    ServicesProcess server(db.ConnectionString(),
                           {"--quiet", "--pool-size", std::to_string(o.Pool), "--threads", std::to_string(o.Connections + 8),
                            "--rate-limit", "1000000", "--rate-burst", "1000000", "--keep-alive", "60"});
    std::printf("players %d, %d s a phase, %d connections, pool %d, fsync %s\n\n", o.Players, o.Seconds, o.Connections,
                o.Pool, o.Fsync ? "on" : "off");
    std::printf("| phase | operation | count | throughput | p50 | p99 | failed |\n|---|---|---|---|---|---|---|\n");

    std::vector<Player> players(o.Players);
    auto t0 = Clock::now();
    Samples signIns = SignInAll(server.Port(), players, o.Connections);
    Report("sign-in", signIns, Ms(t0) / 1000);

    Simulation play(server.Port(), players, o.Connections, false);
    Samples playSamples = play.Run(o.Seconds);
    Report("play", playSamples, play.Elapsed());
    std::printf("(play: the most an action ran late: %.3f s)\n", play.WorstLagSeconds());

    // Commits back to back and pgbench in turn, a few seconds each, so that a slow stretch of a shared
    // machine falls on both sides alike; the ratio reported is the median of the rounds'.
    PgbenchInit(db);
    // At least one second: 20 s over 5 rounds gives 4 s each, but 3 s over 5 would divide to 0.
    int roundSeconds = std::max(1, o.Seconds / o.Rounds);
    Samples flat;
    double flatSeconds = 0;
    std::vector<double> ratios, tpsAll;
    for (int round = 0; round < o.Rounds; ++round) {
        Simulation saturated(server.Port(), players, o.Connections, true);
        Samples s = saturated.Run(roundSeconds);
        // Failed commits are taken off here, so the ratio counts only work that was done.
        double commits = static_cast<double>(s.Ms[Commit].size() - s.Failures[Commit]) / saturated.Elapsed();
        flat.Merge(s);
        flatSeconds += saturated.Elapsed();
        // Starts once the round's commits have finished, so the two loads never compete for the
        // database.
        double tps = PgbenchTps(db, o, roundSeconds);
        tpsAll.push_back(tps);
        ratios.push_back(tps > 0 ? commits / tps : 0);
        std::fprintf(stderr, "round %d: %.0f commits/s, pgbench %.0f tps, ratio %.2f\n", round + 1, commits, tps,
                     ratios.back());
    }
    Report("commits back to back", flat, flatSeconds);
    std::printf("\npgbench -N -c %d -j 8 -T %d, %d rounds: median %.0f tps\n", o.Pool, roundSeconds, o.Rounds,
                Percentile(tpsAll, 0.5));
    std::printf("service commits/s over pgbench tps, median of %d rounds in turn: %.2f (rounds %.2f to %.2f; goal >= 0.5)\n",
                o.Rounds, Percentile(ratios, 0.5), *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()));

    // Runs last, so the large tables do not weigh on the phases before it.
    if (o.BoardRows > 0) BoardAtScale(db, server.Port(), o.BoardRows);
    return 0;
}
