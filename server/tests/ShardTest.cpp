// The real server in sharded mode: players spread over two PostgreSQL shards by PL/Proxy behind pgbouncer.
// The same requests go to a server on one database; every answer must be the same, and each player's rows
// must live on exactly one shard.
#include <gtest/gtest.h>
#include <pqxx/pqxx>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "Base64.h"
#include "Pgbouncer.h"
#include "PostgresServer.h"
#include "ServicesClient.h"
#include "ServicesProcess.h"
#include "Subprocess.h"

namespace hd::server::testing {
namespace {

using nlohmann::json;

constexpr int Players = 300;
constexpr int Shards = 2;
// The players who link a second device and play a saved game on both.
constexpr int Linking = 8;
constexpr const char* Board = "leaderboard_survival_times";
constexpr std::chrono::seconds MigrateTimeout{60};

// Scores with many ties; every seventh player never posts one, every fifth posts a worse one afterwards.
std::optional<int64_t> ScoreOf(int player) {
    if (player % 7 == 0) return std::nullopt;
    return (player * 37) % 101 * 10;
}

std::string RunSqlFile(const PostgresServer& db, const std::string& file) {
    return db.RunTool("psql", {"-X", "-q", "-v", "ON_ERROR_STOP=1", "-d", db.ConnectionString(), "-f", file}, 60);
}

// What may differ between two servers given the same requests: secrets, clocks and the history's entry
// numbers (a sequence per database).
json Comparable(json answer) {
    if (answer.is_object()) {
        for (const char* key : {"token", "code", "kept_at", "unlocked_at", "entry"}) answer.erase(key);
        for (auto& [key, value] : answer.items()) value = Comparable(value);
    } else if (answer.is_array()) {
        for (auto& value : answer) value = Comparable(value);
    }
    return answer;
}

// The answers of one server, in the order the requests went.
class Transcript {
public:
    explicit Transcript(int port) : port_(port) {}

    ServicesClient Device() const { return ServicesClient(port_); }
    json Keep(const std::string& what, const Answer& a) {
        steps_.emplace_back(what, json{{"status", a.Status}, {"body", Comparable(a.Body)}});
        return a.Body;
    }
    const std::vector<std::pair<std::string, json>>& Steps() const { return steps_; }

private:
    int port_;
    std::vector<std::pair<std::string, json>> steps_;
};

Answer Commit(ServicesClient& device, int64_t opened, double played, const std::string& data) {
    return device.Post("/v1/saves/main/commits",
                       {{"opened_version", opened}, {"played_seconds", played}, {"data", Base64::Encode(data)}});
}

// A second device linked with the first one's code, then a saved game played on both, with conflicts both
// ways, its history and a restore.
void PlayOnTwoDevices(Transcript& t, ServicesClient& first, int player) {
    const std::string who = "player " + std::to_string(player) + ": ";
    json code = t.Keep(who + "code", first.Post("/v1/link-codes", json::object()));
    ServicesClient second = t.Device();
    json linked = t.Keep(who + "link", second.Post("/v1/link", {{"code", code["code"]}}));
    if (!linked.contains("token")) return;
    second.UseToken(linked["token"]);
    t.Keep(who + "the code is used up", t.Device().Post("/v1/link", {{"code", code["code"]}}));

    t.Keep(who + "open on the first", first.Get("/v1/saves/main"));
    t.Keep(who + "first commit", Commit(first, 0, 10, "first " + who));
    t.Keep(who + "open on the second", second.Get("/v1/saves/main"));
    t.Keep(who + "the first commits again", Commit(first, 1, 20, "first again " + who));
    t.Keep(who + "a conflict lost", Commit(second, 1, 15, "second, shorter " + who));
    t.Keep(who + "a conflict won", Commit(second, 1, 30, "second, longer " + who));
    t.Keep(who + "read on the first", first.Get("/v1/saves/main/data"));
    json history = t.Keep(who + "history", second.Get("/v1/saves/main/history"));
    if (history["entries"].empty()) return;
    json oldest = history["entries"].back();
    t.Keep(who + "history entry", first.Get("/v1/saves/main/history/" + oldest["entry"].dump()));
    t.Keep(who + "restore", first.Post("/v1/saves/main/restore", {{"entry", oldest["entry"]}}));
    t.Keep(who + "read after the restore", second.Get("/v1/saves/main/data"));
    t.Keep(who + "achievements on the second device", second.Get("/v1/achievements"));
}

// The whole session: sign-ins, scores, achievements, linked devices and saved games, the board.
void Play(Transcript& t) {
    std::vector<std::string> tokens(Players + 1);
    for (int i = 1; i <= Players; ++i) {
        ServicesClient device = t.Device();
        device.SignInNew();
        tokens[i] = device.Token();
        t.Keep("sign-in " + std::to_string(i), Answer{201, {{"player", device.Player()}}, ""});
    }
    // One connection for every player's requests, as a proxy in front of the server would have.
    ServicesClient device = t.Device();
    // In the same order on both sides, so that equal scores are posted in the same order too.
    for (int round = 0; round < 2; ++round) {
        for (int i = 1; i <= Players; ++i) {
            auto score = ScoreOf(i);
            if (!score || (round == 1 && i % 5 != 0)) continue;
            device.UseToken(tokens[i]);
            int64_t posted = round == 0 ? *score : *score / 2;
            t.Keep("score of " + std::to_string(i), device.Post(std::string("/v1/boards/") + Board + "/scores",
                                                                {{"score", posted}}));
        }
    }
    for (int i = 1; i <= Players; i += 3) {
        device.UseToken(tokens[i]);
        t.Keep("achievement of " + std::to_string(i),
               device.Post("/v1/achievements/achievement_survivalist", {{"percent", i % 2 ? 100 : 40}}));
    }
    for (int i = 1; i <= Linking; ++i) {
        device.UseToken(tokens[i]);
        PlayOnTwoDevices(t, device, i);
    }
    // Codes still waiting to be used, so that the shards hold some.
    for (int i = Linking + 1; i <= 2 * Linking; ++i) {
        device.UseToken(tokens[i]);
        ASSERT_EQ(device.Post("/v1/link-codes", json::object()).Status, 201);
    }
    // The board as some players see it: the best, a middle one, one with no score, one near the bottom.
    for (int viewer : {31, 150, 7, 299, 1}) {
        device.UseToken(tokens[viewer]);
        t.Keep("board of " + std::to_string(viewer), device.Get(std::string("/v1/boards/") + Board));
    }
}

class ShardTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int s = 0; s < Shards; ++s) {
            shards_.push_back(std::make_unique<PostgresServer>());
            int status = Subprocess::Run({HD_SERVICES_BINARY, "--migrate-only", "--database",
                                          shards_[s]->ConnectionString()},
                                         shards_[s]->SocketDir() + "/migrate.log", MigrateTimeout);
            ASSERT_EQ(status, 0) << "the shard's migration failed";
            RunSqlFile(*shards_[s], HD_SHARDING_DIR "/shard.sql");
        }
        bouncer_ = std::make_unique<Pgbouncer>(std::vector<std::pair<std::string, std::string>>{
            {"shard0", shards_[0]->ConnectionString()}, {"shard1", shards_[1]->ConnectionString()}});
        proxy_ = std::make_unique<PostgresServer>();
        proxy_->Sql("CREATE EXTENSION plproxy");
        proxy_->Sql("CREATE SERVER hd_players FOREIGN DATA WRAPPER plproxy OPTIONS (partition_0 '" +
                    bouncer_->ConnectionString("shard0") + "', partition_1 '" + bouncer_->ConnectionString("shard1") +
                    "')");
        proxy_->Sql("CREATE USER MAPPING FOR PUBLIC SERVER hd_players");
        RunSqlFile(*proxy_, HD_SHARDING_DIR "/proxy.sql");
        single_ = std::make_unique<PostgresServer>();
    }

    static std::vector<std::string> Options(bool sharded) {
        std::vector<std::string> options = {"--rate-limit", "100000", "--rate-burst", "100000", "--quiet"};
        if (sharded) options.push_back("--sharded");
        return options;
    }

    std::vector<std::unique_ptr<PostgresServer>> shards_;
    std::unique_ptr<Pgbouncer> bouncer_;
    std::unique_ptr<PostgresServer> proxy_, single_;
};

TEST_F(ShardTest, TheShardedServerAnswersAsOneDatabaseDoesAndEachPlayerLivesOnOneShard) {
    ServicesProcess one(single_->ConnectionString(), Options(false));
    ServicesProcess sharded(proxy_->ConnectionString(), Options(true));
    Transcript onOne(one.Port()), onShards(sharded.Port());
    Play(onOne);
    Play(onShards);

    EXPECT_EQ(onOne.Steps().size(), onShards.Steps().size());
    for (size_t i = 0; i < std::min(onOne.Steps().size(), onShards.Steps().size()); ++i) {
        const auto& [what, answer] = onShards.Steps()[i];
        EXPECT_EQ(answer, onOne.Steps()[i].second) << what;
        EXPECT_LT(answer["status"].get<int>(), 500) << what << ": " << answer;
    }

    // Every row of a player on the one shard its id hashes to, and each player on exactly one shard.
    const std::pair<const char*, const char*> tables[] = {
        {"players", "id"},           {"devices", "player"},      {"link_codes", "player"},
        {"saved_games", "player"},   {"save_history", "player"}, {"achievements", "player"},
        {"best_scores", "player"},
    };
    std::map<int64_t, std::set<int>> homes;
    std::set<int> linkedHomes;
    for (int s = 0; s < Shards; ++s) {
        pqxx::connection conn(shards_[s]->ConnectionString());
        pqxx::nontransaction tx(conn);
        for (const auto& [table, column] : tables) {
            SCOPED_TRACE(std::string(table) + " on shard " + std::to_string(s));
            std::string sql = std::string("SELECT count(*), count(*) FILTER (WHERE hashint8(") + column + ") & 1 <> " +
                              std::to_string(s) + ") FROM " + table;
            auto row = tx.exec1(sql);
            EXPECT_GT(row[0].as<int>(), 0) << "no rows to check";
            EXPECT_EQ(row[1].as<int>(), 0) << "rows of another shard's players";
        }
        for (const auto& row : tx.exec("SELECT id FROM players")) homes[row[0].as<int64_t>()].insert(s);
        // Two devices for each player who linked one: linking found codes on either shard.
        for (const auto& row : tx.exec("SELECT player FROM devices GROUP BY player HAVING count(*) = 2")) {
            EXPECT_LE(row[0].as<int64_t>(), Linking);
            linkedHomes.insert(s);
        }
        int players = tx.exec1("SELECT count(*) FROM players")[0].as<int>();
        EXPECT_GT(players, Players / 4) << "shard " << s << " holds too few players to be a fair spread";
    }
    EXPECT_EQ(linkedHomes.size(), static_cast<size_t>(Shards)) << "the linking players are all on one shard";
    ASSERT_EQ(homes.size(), static_cast<size_t>(Players));
    for (const auto& [player, shards] : homes) EXPECT_EQ(shards.size(), 1u) << "player " << player;
}

TEST_F(ShardTest, TheShardedServerRefusesShardsOfAnotherSchema) {
    pqxx::connection conn(shards_[1]->ConnectionString());
    pqxx::nontransaction(conn).exec0(
        "DELETE FROM schema_migrations WHERE version = (SELECT max(version) FROM schema_migrations)");
    try {
        ServicesProcess server(proxy_->ConnectionString(), Options(true));
        ADD_FAILURE() << "the server started over a shard of an older schema";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("1 of 2 shards are not at schema version"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace hd::server::testing
