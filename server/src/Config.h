// The server's settings: defaults, then the environment, then the command line.
#pragma once

#include <optional>
#include <string>

namespace hd::server {

struct Config {
    std::string Listen = "127.0.0.1";
    int Port = 8480;
    // A libpq connection string; empty means libpq's own defaults (PGHOST, PGDATABASE...).
    std::string Database;
    int PoolSize = 8;
    // Each open connection holds a thread while it is kept alive: many threads, short keep-alive.
    int Threads = 128;
    int KeepAliveSeconds = 2;
    // Requests a second each token may make on average, and how many at once.
    double RatePerSecond = 20;
    double RateBurst = 40;
    // Saved-game versions kept for restoring, per player and saved game.
    int HistoryKeep = 100;
    int LinkCodeSeconds = 300;
    bool Quiet = false;
    // The database is a proxy in front of shards (server/sharding/proxy.sql): every operation is a call of
    // the proxy's functions, and the schema is the shards', checked rather than applied.
    bool Sharded = false;
    // Brings the database's schema up to date and exits (how shards are prepared).
    bool MigrateOnly = false;
};

struct ParsedConfig {
    Config Settings;
    bool Help = false;
    std::string Error;  // Non-empty when the arguments could not be used.
};

// getenv is passed in so that tests can give their own environment.
ParsedConfig ParseConfig(int argc, const char* const* argv, const char* (*getenv)(const char*));
std::string HelpText();

}  // namespace hd::server
