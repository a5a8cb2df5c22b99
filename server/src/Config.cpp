// Every setting has one name: --pool-size on the command line, HD_SERVICES_POOL_SIZE in the environment.
#include "Config.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <string_view>
#include <vector>

namespace hd::server {
namespace {

constexpr int MaxPort = 65535;
constexpr int MaxPoolSize = 1000;
constexpr int MaxThreads = 4096;
constexpr int MaxKeepAliveSeconds = 300;
constexpr int MaxHistoryKeep = 100000;
constexpr int MaxLinkCodeSeconds = 3600;

// A switch: present on the command line, or 1 in the environment.
struct Switch {
    std::string_view Flag;
    std::string_view Env;  // Empty: command line only.
    std::string_view Help;
    // Points at the bool in Config that the switch sets, so the parser needs no code of its own
    // for each switch.
    bool Config::*Field;
};

const Switch Switches[] = {
    {"quiet", "", "no request log", &Config::Quiet},
    {"sharded", "HD_SERVICES_SHARDED", "the database is a PL/Proxy proxy in front of shards", &Config::Sharded},
    {"migrate-only", "", "bring the database's schema up to date and exit", &Config::MigrateOnly},
};

// An option that takes a value. The environment, the command line and the help text all read the
// same table, so an entry added there reaches all three.
struct Setting {
    std::string_view Flag;  // Without the leading dashes.
    std::string_view Env;
    std::string_view Help;
    // Parses, checks and stores in one step; false means the value was refused, and ParseConfig
    // then stops with an error.
    std::function<bool(Config&, const std::string&)> Apply;
};

// Accepts a whole decimal integer from low to high and leaves out untouched otherwise. Comparing
// end with the end of the text refuses trailing characters: for the port, "8480" passes, "8480x"
// stops one character early and "70000" is above MaxPort. Empty text fails with an error code.
bool ToInt(const std::string& text, int low, int high, int& out) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high) return false;
    out = value;
    return true;
}

bool ToPositive(const std::string& text, double& out) {
    try {
        size_t used = 0;
        double value = std::stod(text, &used);
        // used is how many characters stod consumed, so "20/s" with used at 2 is refused. stod
        // also reads "inf" and "nan"; the finite check is needed because nan <= 0 is false.
        if (used != text.size() || !std::isfinite(value) || value <= 0) return false;
        out = value;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

const std::vector<Setting>& Settings() {
    // Built on the first call and kept until exit, so the pointers FindFlag returns stay valid.
    static const std::vector<Setting> settings = {
        {"listen", "HD_SERVICES_LISTEN", "address to listen on (default 127.0.0.1)",
         [](Config& c, const std::string& v) { c.Listen = v; return !v.empty(); }},
        {"port", "HD_SERVICES_PORT", "TCP port (default 8480; 0 picks a free one)",
         [](Config& c, const std::string& v) { return ToInt(v, 0, MaxPort, c.Port); }},
        {"database", "HD_SERVICES_DATABASE", "libpq connection string (default: libpq's PG* variables)",
         [](Config& c, const std::string& v) { c.Database = v; return true; }},
        {"pool-size", "HD_SERVICES_POOL_SIZE", "database connections (default 8)",
         [](Config& c, const std::string& v) { return ToInt(v, 1, MaxPoolSize, c.PoolSize); }},
        {"threads", "HD_SERVICES_THREADS", "HTTP worker threads, one per open connection (default 128)",
         [](Config& c, const std::string& v) { return ToInt(v, 1, MaxThreads, c.Threads); }},
        {"keep-alive", "HD_SERVICES_KEEP_ALIVE", "seconds an idle connection is kept open (default 2)",
         [](Config& c, const std::string& v) { return ToInt(v, 0, MaxKeepAliveSeconds, c.KeepAliveSeconds); }},
        {"rate-limit", "HD_SERVICES_RATE_LIMIT", "requests per second per token, on average (default 20)",
         [](Config& c, const std::string& v) { return ToPositive(v, c.RatePerSecond); }},
        {"rate-burst", "HD_SERVICES_RATE_BURST", "requests per token at once (default 40)",
         [](Config& c, const std::string& v) { return ToPositive(v, c.RateBurst); }},
        {"history-keep", "HD_SERVICES_HISTORY_KEEP", "saved-game versions kept per saved game, at least (default 100)",
         [](Config& c, const std::string& v) { return ToInt(v, 1, MaxHistoryKeep, c.HistoryKeep); }},
        {"link-code-seconds", "HD_SERVICES_LINK_CODE_SECONDS", "how long a linking code is valid (default 300)",
         [](Config& c, const std::string& v) { return ToInt(v, 1, MaxLinkCodeSeconds, c.LinkCodeSeconds); }},
    };
    return settings;
}

const Setting* FindFlag(std::string_view name) {
    for (const Setting& s : Settings()) {
        if (s.Flag == name) return &s;
    }
    return nullptr;
}

}  // namespace

// Lays the environment and then the arguments over Config's defaults: with HD_SERVICES_PORT=9000
// and --port 9001 the port ends as 9001. The first refused value ends parsing with Error set and
// Settings partly filled, so check Error before using Settings.
ParsedConfig ParseConfig(int argc, const char* const* argv, const char* (*getenv)(const char*)) {
    ParsedConfig parsed;
    for (const Setting& s : Settings()) {
        const char* value = getenv(std::string(s.Env).c_str());
        // An unset variable leaves the default, but one set to nothing is still applied: the
        // database accepts that, the port does not.
        if (value && !s.Apply(parsed.Settings, value)) {
            parsed.Error = "bad value in " + std::string(s.Env);
            return parsed;
        }
    }
    for (const Switch& s : Switches) {
        const char* value = s.Env.empty() ? nullptr : getenv(std::string(s.Env).c_str());
        if (!value) continue;
        std::string_view v = value;
        if (v != "0" && v != "1") {
            parsed.Error = "bad value in " + std::string(s.Env) + " (0 or 1)";
            return parsed;
        }
        parsed.Settings.*s.Field = v == "1";
    }
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            // Parsing goes on, so a bad argument after --help still sets Error.
            parsed.Help = true;
            continue;
        }
        auto on = std::ranges::find_if(Switches, [&](const Switch& s) { return arg.substr(2) == s.Flag; });
        if (arg.starts_with("--") && on != std::end(Switches)) {
            // An argument can only turn a switch on: HD_SERVICES_SHARDED=1 cannot be undone here,
            // and --sharded=0 ends as an unknown option.
            parsed.Settings.*on->Field = true;
            continue;
        }
        if (!arg.starts_with("--")) {
            parsed.Error = "unexpected argument '" + std::string(arg) + "'";
            return parsed;
        }
        std::string_view name = arg.substr(2);
        std::string value;
        // Splits at the first '=' only, so a value may contain more of them: --database=host=db
        // gives the name database and the value host=db.
        if (auto eq = name.find('='); eq != std::string_view::npos) {
            value = std::string(name.substr(eq + 1));
            name = name.substr(0, eq);
        } else if (i + 1 < argc) {
            // Takes the next argument whatever it looks like and moves i past it: in --port
            // --quiet, the text --quiet becomes the port's value and is refused.
            value = argv[++i];
        } else {
            parsed.Error = "--" + std::string(name) + " needs a value";
            return parsed;
        }
        const Setting* setting = FindFlag(name);
        if (!setting) {
            parsed.Error = "unknown option --" + std::string(name);
            return parsed;
        }
        if (!setting->Apply(parsed.Settings, value)) {
            parsed.Error = "bad value for --" + std::string(name);
            return parsed;
        }
    }
    // Checked after both sources are read, since one switch may come from the environment and the
    // other from the command line.
    if (parsed.Settings.MigrateOnly && parsed.Settings.Sharded) {
        parsed.Error = "--migrate-only runs on one database (each shard in turn), not with --sharded";
    }
    return parsed;
}

std::string HelpText() {
    std::string text =
        "Usage: harrowdusk-services [options]\n"
        "Game services for Harrowdusk (sign-in, saved games, achievements, leaderboards) over HTTP and JSON,\n"
        "stored in PostgreSQL. The schema is brought up to date at start.\n\n"
        "Options (each also read from the environment variable given; the command line wins):\n";
    for (const Setting& s : Settings()) {
        text += "  --" + std::string(s.Flag) + " VALUE";
        // Pads so that the help starts after 28 characters: port takes 4 + 4 + 6 and gets 14
        // spaces. A flag of 18 characters or more still gets one space.
        text += std::string(s.Flag.size() < 18 ? 18 - s.Flag.size() : 1, ' ');
        text += std::string(s.Help) + "  [" + std::string(s.Env) + "]\n";
    }
    for (const Switch& s : Switches) {
        // There is no VALUE here, so the padding counts from 24 to reach the same column. A
        // switch's flag must stay within 24 characters, because the subtraction is unsigned.
        text += "  --" + std::string(s.Flag) + std::string(24 - s.Flag.size(), ' ') + std::string(s.Help);
        text += s.Env.empty() ? "\n" : "  [" + std::string(s.Env) + "=1]\n";
    }
    text += "  --help                    this text\n";
    text +=
        "\nSharded: the players are spread over PostgreSQL servers by player id with PL/Proxy. Prepare each\n"
        "shard with --migrate-only --database SHARD and then server/sharding/shard.sql, the proxy database\n"
        "with its cluster and server/sharding/proxy.sql, and start the server with --sharded --database\n"
        "PROXY: it checks that every shard has its schema (docs/services-sharding.md).\n";
    return text;
}

}  // namespace hd::server
