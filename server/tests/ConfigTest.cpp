// Settings from the command line and the environment; the schema steps at start.
#include <map>
#include <thread>

#include "Config.h"
#include "Migrations.h"
#include "ServicesFixture.h"

namespace hd::server::testing {
namespace {

// Checks how settings are parsed from arguments and environment variables, and how starting
// servers bring a database's schema up to date. The parsing tests go through Parse, which fills
// this map before ParseConfig looks names up in it through FakeEnv, so they don't depend on the
// variables of the shell that runs them. The migration tests start real server processes and judge
// them by their logs and by what the tables hold afterwards.
std::map<std::string, std::string> environment;

// Answers null for a missing name, as getenv does. The pointer leads into the map's own string, so
// it holds until the next Parse replaces the map.
const char* FakeEnv(const char* name) {
    auto it = environment.find(name);
    return it == environment.end() ? nullptr : it->second.c_str();
}

// Replaces the whole environment, so nothing set for one call reaches the next. The program's name
// goes in front because the arguments proper start at index 1.
ParsedConfig Parse(std::vector<const char*> args, std::map<std::string, std::string> env = {}) {
    environment = std::move(env);
    args.insert(args.begin(), "harrowdusk-services");
    return ParseConfig(static_cast<int>(args.size()), args.data(), FakeEnv);
}

TEST(ConfigTest, TheCommandLineWinsOverTheEnvironmentWhichWinsOverDefaults) {
    ParsedConfig none = Parse({});
    EXPECT_EQ(none.Settings.Listen, "127.0.0.1");
    EXPECT_TRUE(none.Error.empty());

    // The port is given in both places and 9000 must beat 8000, while the database comes from the
    // environment alone. The two options also cover both spellings, value after a space and value
    // after "=".
    ParsedConfig both = Parse({"--port", "9000", "--pool-size=3"},
                              {{"HD_SERVICES_PORT", "8000"}, {"HD_SERVICES_DATABASE", "dbname=x"}});
    EXPECT_EQ(both.Settings.Port, 9000);
    EXPECT_EQ(both.Settings.PoolSize, 3);
    EXPECT_EQ(both.Settings.Database, "dbname=x");
}

TEST(ConfigTest, SwitchesComeFromTheCommandLineOrAsOneFromTheEnvironment) {
    EXPECT_FALSE(Parse({}).Settings.Sharded);
    EXPECT_TRUE(Parse({"--sharded"}).Settings.Sharded);
    EXPECT_TRUE(Parse({}, {{"HD_SERVICES_SHARDED", "1"}}).Settings.Sharded);
    EXPECT_FALSE(Parse({}, {{"HD_SERVICES_SHARDED", "0"}}).Settings.Sharded);
    EXPECT_TRUE(Parse({"--migrate-only", "--quiet"}).Settings.MigrateOnly);
    // Anything but 0 or 1 is an error, so a "yes" is not silently read as off.
    EXPECT_EQ(Parse({}, {{"HD_SERVICES_SHARDED", "yes"}}).Error, "bad value in HD_SERVICES_SHARDED (0 or 1)");
    // A proxy has no schema of its own: each shard is migrated on its own.
    EXPECT_EQ(Parse({"--migrate-only"}, {{"HD_SERVICES_SHARDED", "1"}}).Error,
              "--migrate-only runs on one database (each shard in turn), not with --sharded");
    EXPECT_NE(HelpText().find("--sharded"), std::string::npos);
    EXPECT_NE(HelpText().find("HD_SERVICES_SHARDED"), std::string::npos);
}

TEST(ConfigTest, BadValuesAreNamed) {
    // 70000 lies above the highest port, 65535. "nan" is worth its own case: number parsers accept
    // it, and a plain "less than zero" test would let it through.
    const std::pair<std::vector<const char*>, const char*> cases[] = {
        {{"--port", "70000"}, "bad value for --port"},
        {{"--pool-size", "0"}, "bad value for --pool-size"},
        {{"--rate-limit", "nan"}, "bad value for --rate-limit"},
        {{"--rate-limit", "-1"}, "bad value for --rate-limit"},
        {{"--port"}, "--port needs a value"},
        {{"--colour", "red"}, "unknown option --colour"},
        {{"stray"}, "unexpected argument 'stray'"},
    };
    for (const auto& [args, error] : cases) EXPECT_EQ(Parse(args).Error, error);
    // The message names the variable here, not the option, so the reader knows where the bad value
    // was set.
    EXPECT_EQ(Parse({}, {{"HD_SERVICES_THREADS", "many"}}).Error, "bad value in HD_SERVICES_THREADS");
    EXPECT_TRUE(Parse({"--help"}).Help);
    EXPECT_NE(HelpText().find("--rate-limit"), std::string::npos);
}

using MigrationTest = ServicesTest;

TEST_F(MigrationTest, StartingAgainOrTwiceAtOnceAppliesEachStepOnce) {
    const std::string all = std::string("(").append(std::to_string(Migrations::All().size())).append(" steps applied)");
    EXPECT_NE(Server().Log().find("schema up to date " + all), std::string::npos) << Server().Log();
    ServicesProcess again(Db().ConnectionString());
    EXPECT_NE(again.Log().find("schema up to date (0 steps applied)"), std::string::npos) << again.Log();

    Db().Sql("CREATE DATABASE fresh");
    std::string fresh = Db().ConnectionString();
    // Relies on the fixture's connection string containing "dbname=postgres"; without it find
    // gives npos and replace throws.
    fresh.replace(fresh.find("dbname=postgres"), std::string("dbname=postgres").size(), "dbname=fresh");
    std::unique_ptr<ServicesProcess> one, two;
    // Two servers start at once on the empty database. The join must come before one is read,
    // since the other thread sets it.
    std::thread starting([&] { one = std::make_unique<ServicesProcess>(fresh); });
    two = std::make_unique<ServicesProcess>(fresh);
    starting.join();
    // Either server may get there first, so the logs are searched together: one must report every
    // step, the other none.
    std::string logs = one->Log() + two->Log();
    EXPECT_NE(logs.find(all), std::string::npos) << logs;
    EXPECT_NE(logs.find("(0 steps applied)"), std::string::npos) << logs;
    EXPECT_EQ(Db().RunTool("psql", {"-XAtq", "-d", fresh, "-c", "SELECT count(*) FROM schema_migrations"}, 30),
              std::to_string(Migrations::All().size()) + "\n");
}

TEST_F(MigrationTest, ADatabaseOfAnOlderSchemaGetsOnlyTheNewerSteps) {
    Db().Sql("CREATE DATABASE older");
    std::string older = Db().ConnectionString();
    older.replace(older.find("dbname=postgres"), std::string("dbname=postgres").size(), "dbname=older");
    {
        // Builds by hand what a server knowing just the first step would leave: the version table,
        // that step's SQL and its row. The block closes the connection before the server starts.
        pqxx::connection conn(older);
        pqxx::work tx(conn);
        tx.exec("CREATE TABLE schema_migrations (version integer PRIMARY KEY, applied_at timestamptz NOT NULL DEFAULT now())");
        tx.exec(Migrations::All().front().Sql);
        tx.exec("INSERT INTO schema_migrations (version) VALUES (1)");
        // This row is the witness that the later steps keep existing data; it is counted at the
        // end.
        tx.exec("INSERT INTO players DEFAULT VALUES");
        tx.commit();
    }
    ServicesProcess server(older);
    const size_t newer = Migrations::All().size() - 1;
    // The server's log says "step" for exactly one and "steps" otherwise, so the expected text has
    // to follow the count.
    const std::string applied =
        std::string("(").append(std::to_string(newer)).append(newer == 1 ? " step" : " steps").append(" applied)");
    EXPECT_NE(server.Log().find(applied),
              std::string::npos) << server.Log();
    EXPECT_EQ(Db().RunTool("psql", {"-XAtq", "-d", older, "-c", "SELECT count(*) FROM players"}, 30), "1\n");
}

}  // namespace
}  // namespace hd::server::testing
