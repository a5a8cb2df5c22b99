// Players spread over two PostgreSQL shards by PL/Proxy behind pgbouncer: each player's rows on exactly one
// shard, and the board the same as one server's.
#include <gtest/gtest.h>
#include <pqxx/pqxx>

#include <cstdio>
#include <map>
#include <set>

#include "Migrations.h"
#include "Pgbouncer.h"
#include "PostgresServer.h"
#include "Secrets.h"
#include "ServicesClient.h"
#include "ServicesProcess.h"

namespace hd::server::testing {
namespace {

constexpr int Players = 300;
constexpr int Shards = 2;
constexpr const char* Board = "leaderboard_survival_times";

std::string TokenOf(int player) {
    char token[65];
    std::snprintf(token, sizeof token, "%064x", player);
    return token;
}

// Scores with many ties; every seventh player never posts one, every fifth posts a worse one afterwards.
std::optional<int64_t> ScoreOf(int player) {
    if (player % 7 == 0) return std::nullopt;
    return (player * 37) % 101 * 10;
}

struct Row {
    bool Mine;
    int64_t Player, Score, Rank;
    auto operator<=>(const Row&) const = default;
};

std::string RunSqlFile(const PostgresServer& db, const std::string& conn, const std::string& file) {
    return db.RunTool("psql", {"-X", "-q", "-v", "ON_ERROR_STOP=1", "-d", conn, "-f", file}, 60);
}

class ShardTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int s = 0; s < Shards; ++s) {
            shards_.push_back(std::make_unique<PostgresServer>());
            pqxx::connection conn(shards_[s]->ConnectionString());
            Migrations::Apply(conn);
            RunSqlFile(*shards_[s], shards_[s]->ConnectionString(), HD_SHARDING_DIR "/shard.sql");
        }
        bouncer_ = std::make_unique<Pgbouncer>(std::vector<std::pair<std::string, std::string>>{
            {"shard0", shards_[0]->ConnectionString()}, {"shard1", shards_[1]->ConnectionString()}});
        proxy_ = std::make_unique<PostgresServer>();
        proxy_->Sql("CREATE EXTENSION plproxy");
        proxy_->Sql("CREATE SERVER hd_players FOREIGN DATA WRAPPER plproxy OPTIONS (partition_0 '" +
                    bouncer_->ConnectionString("shard0") + "', partition_1 '" + bouncer_->ConnectionString("shard1") +
                    "')");
        proxy_->Sql("CREATE USER MAPPING FOR PUBLIC SERVER hd_players");
        RunSqlFile(*proxy_, proxy_->ConnectionString(), HD_SHARDING_DIR "/proxy.sql");

        single_ = std::make_unique<PostgresServer>();
        server_ = std::make_unique<ServicesProcess>(single_->ConnectionString(),
                                                    std::vector<std::string>{"--rate-limit", "100000", "--rate-burst",
                                                                             "100000", "--quiet"});
    }

    std::vector<std::unique_ptr<PostgresServer>> shards_;
    std::unique_ptr<Pgbouncer> bouncer_;
    std::unique_ptr<PostgresServer> proxy_, single_;
    std::unique_ptr<ServicesProcess> server_;
};

TEST_F(ShardTest, EachPlayerLivesOnOneShardAndTheBoardIsTheSameAsOnOneServer) {
    pqxx::connection proxy(proxy_->ConnectionString());
    pqxx::connection single(single_->ConnectionString());
    // One connection for every player's requests, as a proxy in front of the server would have.
    ServicesClient device(server_->Port());
    for (int i = 1; i <= Players; ++i) {
        pqxx::binarystring hash(Secrets::Sha256(TokenOf(i)));
        pqxx::nontransaction p(proxy);
        ASSERT_EQ(p.exec_params1("SELECT hd_sign_in($1)", hash)[0].as<int64_t>(), i);
        pqxx::work s(single);
        s.exec_params0("INSERT INTO players (id) VALUES ($1)", i);
        s.exec_params0("INSERT INTO devices (token_hash, player) VALUES ($1, $2)", hash, i);
        s.commit();
    }
    // In the same order on both sides, so that equal scores are posted in the same order too.
    for (int round = 0; round < 2; ++round) {
        for (int i = 1; i <= Players; ++i) {
            auto score = ScoreOf(i);
            if (!score || (round == 1 && i % 5 != 0)) continue;
            int64_t posted = round == 0 ? *score : *score / 2;
            pqxx::nontransaction(proxy).exec_params("SELECT hd_post_score($1, $2, $3)", i, Board, posted);
            device.UseToken(TokenOf(i));
            ASSERT_EQ(device.Post(std::string("/v1/boards/") + Board + "/scores", {{"score", posted}}).Status, 200);
        }
    }

    // A saved game through the proxy, twice: the second commit replaces the first on the player's shard.
    for (int i = 1; i <= Players; ++i) {
        pqxx::nontransaction p(proxy);
        for (int64_t opened : {0, 1}) {
            auto row = p.exec_params1("SELECT * FROM hd_commit_save($1, 'main', $2, $3, $4, 100)", i, opened,
                                      10.0 * (opened + 1), pqxx::binarystring("save " + std::to_string(opened)));
            EXPECT_EQ(row[0].as<std::string>(), "stood");
            EXPECT_EQ(row[1].as<int64_t>(), opened + 1);
        }
    }

    // Every player's rows on exactly one shard: the one its id hashes to.
    std::map<int64_t, std::set<int>> homes;
    for (int s = 0; s < Shards; ++s) {
        pqxx::connection conn(shards_[s]->ConnectionString());
        pqxx::nontransaction tx(conn);
        for (const auto& row : tx.exec("SELECT id, hashint8(id) & 1 FROM players")) {
            homes[row[0].as<int64_t>()].insert(s);
            EXPECT_EQ(row[1].as<int>(), s) << "player " << row[0].as<int64_t>();
        }
        // The tables' references to players keep every other row beside its player.
        int players = tx.exec("SELECT count(*) FROM players")[0][0].as<int>();
        EXPECT_EQ(tx.exec("SELECT count(*) FROM saved_games WHERE version = 2")[0][0].as<int>(), players);
        EXPECT_GT(players, Players / 4) << "shard " << s << " holds too few players to be a fair spread";
    }
    ASSERT_EQ(homes.size(), static_cast<size_t>(Players));
    for (const auto& [player, shards] : homes) EXPECT_EQ(shards.size(), 1u) << "player " << player;

    // The board as some players see it: the best, a middle one, one with no score, one near the bottom.
    for (int viewer : {31, 150, 7, 299, 1}) {
        SCOPED_TRACE("player " + std::to_string(viewer));
        std::vector<Row> sharded, one;
        pqxx::nontransaction p(proxy);
        for (const auto& row : p.exec_params("SELECT * FROM hd_board($1, $2, 100)", Board, viewer)) {
            sharded.push_back({row[0].as<bool>(), row[1].as<int64_t>(), row[2].as<int64_t>(), row[3].as<int64_t>()});
        }
        device.UseToken(TokenOf(viewer));
        Answer view = device.Get(std::string("/v1/boards/") + Board);
        ASSERT_EQ(view.Status, 200);
        for (const auto& r : view.Body["top"]) one.push_back({false, r["player"], r["score"], r["rank"]});
        if (!view.Body["mine"].is_null()) {
            const auto& m = view.Body["mine"];
            one.push_back({true, m["player"], m["score"], m["rank"]});
        }
        EXPECT_EQ(sharded.size(), 100u + (ScoreOf(viewer) ? 1 : 0));
        EXPECT_EQ(sharded, one);
    }
}

}  // namespace
}  // namespace hd::server::testing
