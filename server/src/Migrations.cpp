#include "Migrations.h"

#include <stdexcept>
#include <string>

namespace hd::server {
namespace {

// Any constant of our own: it names the lock that serialises migrations.
constexpr long long MigrationLock = 0x48445356;  // "HDSV"

const char* const InitialSchema = R"sql(
CREATE TABLE players (
    id bigserial PRIMARY KEY,
    created_at timestamptz NOT NULL DEFAULT now());
CREATE TABLE devices (
    token_hash bytea PRIMARY KEY,
    player bigint NOT NULL REFERENCES players,
    created_at timestamptz NOT NULL DEFAULT now());
CREATE INDEX devices_by_player ON devices (player);
CREATE TABLE link_codes (
    code text PRIMARY KEY,
    player bigint NOT NULL REFERENCES players,
    expires_at timestamptz NOT NULL);
CREATE INDEX link_codes_by_player ON link_codes (player);
CREATE TABLE saved_games (
    player bigint NOT NULL REFERENCES players,
    name text NOT NULL,
    version bigint NOT NULL,
    played_seconds double precision NOT NULL,
    data bytea NOT NULL,
    committed_at timestamptz NOT NULL DEFAULT now(),
    PRIMARY KEY (player, name));
CREATE TABLE save_history (
    entry bigserial PRIMARY KEY,
    player bigint NOT NULL REFERENCES players,
    name text NOT NULL,
    version bigint,
    played_seconds double precision NOT NULL,
    data bytea NOT NULL,
    reason text NOT NULL,
    kept_at timestamptz NOT NULL DEFAULT now());
CREATE INDEX save_history_by_game ON save_history (player, name, entry DESC);
CREATE TABLE achievements (
    player bigint NOT NULL REFERENCES players,
    id text NOT NULL,
    percent double precision NOT NULL,
    unlocked_at timestamptz,
    PRIMARY KEY (player, id));
CREATE TABLE best_scores (
    board text NOT NULL,
    player bigint NOT NULL REFERENCES players,
    score bigint NOT NULL,
    posted_at timestamptz NOT NULL DEFAULT now(),
    PRIMARY KEY (board, player));
CREATE INDEX best_scores_by_rank ON best_scores (board, score DESC, posted_at, player);
)sql";

}  // namespace

const std::vector<Migration>& Migrations::All() {
    static const std::vector<Migration> steps = {
        {1, InitialSchema},
    };
    return steps;
}

int Migrations::Apply(pqxx::connection& conn) {
    pqxx::work tx(conn);
    tx.exec_params("SELECT pg_advisory_xact_lock($1)", MigrationLock);
    tx.exec(
        "CREATE TABLE IF NOT EXISTS schema_migrations ("
        " version integer PRIMARY KEY, applied_at timestamptz NOT NULL DEFAULT now())");
    int current = tx.exec("SELECT coalesce(max(version), 0) FROM schema_migrations")[0][0].as<int>();
    const auto& steps = All();
    if (!steps.empty() && current > steps.back().Version) {
        throw std::runtime_error("the database's schema is version " + std::to_string(current) +
                                 ", newer than this server's " + std::to_string(steps.back().Version));
    }
    int applied = 0;
    for (const Migration& step : steps) {
        if (step.Version <= current) continue;
        tx.exec(step.Sql);
        tx.exec_params("INSERT INTO schema_migrations (version) VALUES ($1)", step.Version);
        ++applied;
    }
    tx.commit();
    return applied;
}

}  // namespace hd::server
