// Settings from the command line and the environment; the schema steps at start.
#include <map>
#include <thread>

#include "Config.h"
#include "ServicesFixture.h"

namespace hd::server::testing {
namespace {

std::map<std::string, std::string> environment;

const char* FakeEnv(const char* name) {
    auto it = environment.find(name);
    return it == environment.end() ? nullptr : it->second.c_str();
}

ParsedConfig Parse(std::vector<const char*> args, std::map<std::string, std::string> env = {}) {
    environment = std::move(env);
    args.insert(args.begin(), "harrowdusk-services");
    return ParseConfig(static_cast<int>(args.size()), args.data(), FakeEnv);
}

TEST(ConfigTest, TheCommandLineWinsOverTheEnvironmentWhichWinsOverDefaults) {
    ParsedConfig none = Parse({});
    EXPECT_EQ(none.Settings.Listen, "127.0.0.1");
    EXPECT_TRUE(none.Error.empty());

    ParsedConfig both = Parse({"--port", "9000", "--pool-size=3"},
                              {{"HD_SERVICES_PORT", "8000"}, {"HD_SERVICES_DATABASE", "dbname=x"}});
    EXPECT_EQ(both.Settings.Port, 9000);
    EXPECT_EQ(both.Settings.PoolSize, 3);
    EXPECT_EQ(both.Settings.Database, "dbname=x");
}

TEST(ConfigTest, BadValuesAreNamed) {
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
    EXPECT_EQ(Parse({}, {{"HD_SERVICES_THREADS", "many"}}).Error, "bad value in HD_SERVICES_THREADS");
    EXPECT_TRUE(Parse({"--help"}).Help);
    EXPECT_NE(HelpText().find("--rate-limit"), std::string::npos);
}

using MigrationTest = ServicesTest;

TEST_F(MigrationTest, StartingAgainOrTwiceAtOnceAppliesEachStepOnce) {
    EXPECT_NE(Server().Log().find("schema up to date (1 step applied)"), std::string::npos);
    ServicesProcess again(Db().ConnectionString());
    EXPECT_NE(again.Log().find("schema up to date (0 steps applied)"), std::string::npos) << again.Log();

    Db().Sql("CREATE DATABASE fresh");
    std::string fresh = Db().ConnectionString();
    fresh.replace(fresh.find("dbname=postgres"), std::string("dbname=postgres").size(), "dbname=fresh");
    std::unique_ptr<ServicesProcess> one, two;
    std::thread starting([&] { one = std::make_unique<ServicesProcess>(fresh); });
    two = std::make_unique<ServicesProcess>(fresh);
    starting.join();
    std::string logs = one->Log() + two->Log();
    EXPECT_NE(logs.find("(1 step applied)"), std::string::npos) << logs;
    EXPECT_NE(logs.find("(0 steps applied)"), std::string::npos) << logs;
    EXPECT_EQ(Db().RunTool("psql", {"-XAtq", "-d", fresh, "-c", "SELECT count(*) FROM schema_migrations"}, 30), "1\n");
}

}  // namespace
}  // namespace hd::server::testing
