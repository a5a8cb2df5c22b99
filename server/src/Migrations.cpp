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

// The saved-game rules in the database, one call a commit: a transaction of one round trip, and the same
// function on every shard when the players are spread over several servers.
const char* const SaveFunctions = R"sql(
CREATE FUNCTION hd_trim_history(p_player bigint, p_name text, p_keep integer) RETURNS void LANGUAGE sql AS $$
    DELETE FROM save_history WHERE player = p_player AND name = p_name AND entry <=
        (SELECT entry FROM save_history WHERE player = p_player AND name = p_name
         ORDER BY entry DESC OFFSET p_keep LIMIT 1);
$$;

-- The data stands as the next version; the data that stood (if any) goes to the history. The row is locked.
CREATE FUNCTION hd_replace_save(p_player bigint, p_name text, p_played double precision, p_data bytea,
                                p_reason text, OUT stored_version bigint, OUT stored_played double precision)
LANGUAGE plpgsql AS $$
BEGIN
    INSERT INTO save_history (player, name, version, played_seconds, data, reason)
    SELECT s.player, s.name, s.version, s.played_seconds, s.data, p_reason FROM saved_games s
    WHERE s.player = p_player AND s.name = p_name AND s.version > 0;
    UPDATE saved_games s SET version = s.version + 1, played_seconds = p_played, data = p_data, committed_at = now()
    WHERE s.player = p_player AND s.name = p_name
    RETURNING s.version, s.played_seconds INTO stored_version, stored_played;
END $$;

-- outcome: 'stood' (the open's version was current), 'won' or 'lost' (it had changed since: the longer
-- played time stands, the stored data on a tie), 'unknown' (a version never stored; nothing changes).
CREATE FUNCTION hd_commit_save(p_player bigint, p_name text, p_opened bigint, p_played double precision,
                               p_data bytea, p_keep integer,
                               OUT outcome text, OUT stored_version bigint, OUT stored_played double precision)
LANGUAGE plpgsql AS $$
BEGIN
    IF p_opened = 0 THEN
        INSERT INTO saved_games (player, name, version, played_seconds, data) VALUES (p_player, p_name, 0, 0, '')
        ON CONFLICT (player, name) DO NOTHING;
    END IF;
    SELECT s.version, s.played_seconds INTO stored_version, stored_played FROM saved_games s
    WHERE s.player = p_player AND s.name = p_name FOR UPDATE;
    IF NOT FOUND OR p_opened > stored_version THEN
        outcome := 'unknown';
        stored_version := coalesce(stored_version, 0);
        stored_played := coalesce(stored_played, 0);
        RETURN;
    END IF;
    IF p_opened = stored_version OR p_played > stored_played THEN
        outcome := CASE WHEN p_opened = stored_version THEN 'stood' ELSE 'won' END;
        SELECT r.stored_version, r.stored_played INTO stored_version, stored_played
        FROM hd_replace_save(p_player, p_name, p_played, p_data,
                             CASE WHEN outcome = 'stood' THEN 'replaced' ELSE 'lost' END) AS r;
        -- Trimming walks the newest entries; every tenth version is often enough and costs a tenth.
        IF stored_version % 10 = 0 THEN
            PERFORM hd_trim_history(p_player, p_name, p_keep);
        END IF;
    ELSE
        outcome := 'lost';
        INSERT INTO save_history (player, name, version, played_seconds, data, reason)
        VALUES (p_player, p_name, NULL, p_played, p_data, 'lost');
        PERFORM hd_trim_history(p_player, p_name, p_keep);
    END IF;
END $$;

-- A history entry's data stands as the next version; no row when the entry is not this saved game's.
CREATE FUNCTION hd_restore_save(p_player bigint, p_name text, p_entry bigint, p_keep integer,
                                OUT stored_version bigint, OUT stored_played double precision)
RETURNS SETOF record LANGUAGE plpgsql AS $$
DECLARE
    kept record;
BEGIN
    SELECT h.played_seconds, h.data INTO kept FROM save_history h
    WHERE h.player = p_player AND h.name = p_name AND h.entry = p_entry;
    IF NOT FOUND THEN
        RETURN;
    END IF;
    INSERT INTO saved_games (player, name, version, played_seconds, data) VALUES (p_player, p_name, 0, 0, '')
    ON CONFLICT (player, name) DO NOTHING;
    PERFORM 1 FROM saved_games s WHERE s.player = p_player AND s.name = p_name FOR UPDATE;
    SELECT r.stored_version, r.stored_played INTO stored_version, stored_played
    FROM hd_replace_save(p_player, p_name, kept.played_seconds, kept.data, 'replaced') AS r;
    PERFORM hd_trim_history(p_player, p_name, p_keep);
    RETURN NEXT;
END $$;
)sql";

}  // namespace

const std::vector<Migration>& Migrations::All() {
    static const std::vector<Migration> steps = {
        {1, InitialSchema},
        {2, SaveFunctions},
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
