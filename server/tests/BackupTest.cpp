// The restore drill of deploy/backup.sh and deploy/restore.sh: players with saved games, history,
// achievements and board places; a backup; the database dropped; a restore into a new one; every
// player signs in with the same token to the same saved game and the same place.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ServicesFixture.h"
#include "Subprocess.h"

namespace hd::server::testing {
namespace {

using BackupTest = ServicesTest;

// A database apart from the one in the fixture's connection string, so the drill can drop and
// recreate it.
constexpr const char* DrillDatabase = "harrowdusk_drill";
constexpr const char* Board = "leaderboard_survival_times";
constexpr int Players = 5;
constexpr auto ScriptTimeout = std::chrono::seconds(60);

// What a player sees of its own data, as one comparable text.
std::string Seen(ServicesClient& player) {
    // Each answer adds its status and then its content, so a request that fails only after the
    // restore shows up as a difference. The history adds just its number of entries, and a sign-in
    // answer without a player counts as player 0.
    std::ostringstream seen;
    Answer signIn = player.Post("/v1/sign-in", nlohmann::json::object());
    Answer save = player.Get("/v1/saves/main/data");
    Answer history = player.Get("/v1/saves/main/history");
    Answer board = player.Get(std::string("/v1/boards/") + Board);
    Answer achievements = player.Get("/v1/achievements");
    seen << signIn.Status << signIn.Body.value("player", int64_t{0}) << "\n"
         << save.Status << save.Body.dump() << "\n"
         << history.Status << history.Body["entries"].size() << "\n"
         << board.Status << board.Body["mine"].dump() << "\n"
         << achievements.Status << achievements.Body.dump();
    return seen.str();
}

// Owns a temporary directory for the dump and the scripts' log. Creating and dropping the drill
// database is left to the tests.
class Drill {
public:
    explicit Drill(PostgresServer& db) : db_(db) {
        // mkdtemp writes the final name over the X's, so this has to be a writable array.
        char name[] = "/tmp/hd-backup-XXXXXX";
        if (!mkdtemp(name)) throw std::runtime_error("mkdtemp failed");
        dir_ = name;
    }
    ~Drill() { std::filesystem::remove_all(dir_); }

    std::string Database() const {
        std::string conn = db_.ConnectionString();
        // Everything from the last "dbname=" on is replaced, so that setting must come last:
        // "host=/tmp dbname=a" becomes "host=/tmp dbname=harrowdusk_drill".
        return conn.substr(0, conn.rfind("dbname=")) + "dbname=" + DrillDatabase;
    }
    std::string BackupFile() const { return dir_ + "/services.dump"; }

    // A deploy/ script with PostgreSQL's own tools first on the path; its exit status.
    int Script(const std::string& name, const std::string& file) {
        std::vector<std::string> argv = {"/usr/bin/env", "PATH=" + PostgresServer::BinDir() + ":/usr/bin:/bin",
                                         std::string(HD_DEPLOY_DIR) + "/" + name, Database(), file};
        return Subprocess::Run(argv, dir_ + "/scripts.log", ScriptTimeout);
    }
    std::string Log() const {
        std::ifstream in(dir_ + "/scripts.log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    PostgresServer& db_;
    std::string dir_;
};

TEST_F(BackupTest, ARestoredBackupGivesEveryPlayerTheirSavedGameAndPlace) {
    Drill drill(Db());
    Db().Sql(std::string("CREATE DATABASE ") + DrillDatabase);
    auto server = std::make_unique<ServicesProcess>(drill.Database());
    std::vector<ServicesClient> players;
    std::vector<std::string> before;
    for (int p = 0; p < Players; ++p) {
        ServicesClient& player = players.emplace_back(server->Port());
        player.SignInNew();
        // Version 0 means never committed, and the second commit opens version 1, so neither
        // conflicts.
        ASSERT_EQ(Commit(player, "main", 0, 10.0 + p, "first save of player " + std::to_string(p)).Status, 200);
        ASSERT_EQ(Commit(player, "main", 1, 20.0 + p, "second save of player " + std::to_string(p)).Status, 200);
        // Scores run from 100 to 500, so no two players tie for a place.
        ASSERT_EQ(player.Post(std::string("/v1/boards/") + Board + "/scores", {{"score", 100 * (p + 1)}}).Status, 200);
        ASSERT_EQ(player.Post("/v1/achievements/achievement_survivalist", {{"percent", 20 * p}}).Status, 200);
    }
    // Taken only once every score is in, because a later player's score can shift an earlier one's
    // rank.
    for (ServicesClient& player : players) before.push_back(Seen(player));

    ASSERT_EQ(drill.Script("backup.sh", drill.BackupFile()), 0) << drill.Log();
    // PostgreSQL refuses to drop a database that still has connections, so the server has to go
    // first.
    server.reset();
    Db().Sql(std::string("DROP DATABASE ") + DrillDatabase);
    Db().Sql(std::string("CREATE DATABASE ") + DrillDatabase);
    ASSERT_EQ(drill.Script("restore.sh", drill.BackupFile()), 0) << drill.Log();
    // The script must refuse a database that already holds data. The checks below run after this
    // attempt, so they also show that it changed nothing they read.
    EXPECT_NE(drill.Script("restore.sh", drill.BackupFile()), 0) << "a second restore over the restored data";

    server = std::make_unique<ServicesProcess>(drill.Database());
    for (int p = 0; p < Players; ++p) {
        SCOPED_TRACE("player " + std::to_string(p));
        ServicesClient again(server->Port());
        // No new sign-up here: the old token works only if its stored hash came back with the
        // backup.
        again.UseToken(players[p].Token());
        EXPECT_EQ(Seen(again), before[p]);
        // Checked against the committed text itself, not just against what was seen before the
        // backup.
        EXPECT_EQ(StoredData(again, "main"), "second save of player " + std::to_string(p));
    }
    ServicesClient newcomer(server->Port());
    newcomer.SignInNew();
    // The last player has the highest number so far; a sequence restored to its start would hand
    // out a number already taken.
    EXPECT_GT(newcomer.Player(), players.back().Player()) << "the restored sequences go on after the restored players";
    server.reset();
    Db().Sql(std::string("DROP DATABASE ") + DrillDatabase);
}

TEST_F(BackupTest, AFailedBackupLeavesNoFileBehind) {
    Drill drill(Db());
    // This test never creates the drill database, so the script has nothing to dump.
    EXPECT_NE(drill.Script("backup.sh", drill.BackupFile()), 0) << "no such database yet";
    // Lists the whole directory rather than looking for the dump alone, so a partial file under
    // another name fails the test too.
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(drill.BackupFile()).parent_path()))
        EXPECT_EQ(entry.path().filename(), "scripts.log") << "only the scripts' log is left";
}

}  // namespace
}  // namespace hd::server::testing
