/*
 * Brings a PostgreSQL database up to the schema and server-side functions this program expects,
 * and holds the rules for saves, scores, devices and linking codes as SQL. Migrations::All lists
 * the SQL texts under rising version numbers, and Migrations::Apply compares that list with the
 * schema_migrations table and runs what is newer. The steps build on each other: tables first,
 * then the functions that keep save history, then trigger-kept score counts, then the operations
 * that Store calls. The check, the steps and their records share one transaction under one lock,
 * so a database holds either the whole upgrade or none of it.
 */
#include "Migrations.h"

#include <stdexcept>
#include <string>

namespace hd::server {
namespace {

// Any constant of our own: it names the lock that serialises migrations.
constexpr long long MigrationLock = 0x48445356;  // "HDSV"

// A token hash is the primary key of devices, so it leads to one player, while a player may have
// several devices. In save_history, entry gives the age order that listing and trimming rely on,
// and version is null for an upload that lost a conflict and so never stood. An achievement's
// unlocked_at stays null until 100 percent is reported. The columns of best_scores_by_rank match
// the sort in hd_board, so the top of a board can be read from the index and stop at the limit.
// The CREATE statements have no IF NOT EXISTS: a second run would fail.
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

// Ranks from counts: best scores are counted per range at four widths (scores >> 4, 8, 12 and 16: 1.6 s,
// 26 s, 7 min and 1.8 h of survival), so that the number of better scores is a sum of at most 15 counts per
// width (and the ranges of the widest above) plus a count of the scores inside the narrowest range. Widths
// are whole powers of two so that each range splits into ranges of the next narrower width and the shifts
// round down. Each count is split over eight slots by player: the first scores of a board mostly fall in the
// one widest range of the low scores, and eight rows take eight of them at once where one row would take
// them in turn.
const char* const ScoreCounts = R"sql(
CREATE TABLE score_counts (
    board text NOT NULL,
    shift integer NOT NULL,
    bucket bigint NOT NULL,
    slot integer NOT NULL,
    players bigint NOT NULL,
    PRIMARY KEY (board, shift, bucket, slot));

CREATE FUNCTION hd_score_shifts() RETURNS integer[] LANGUAGE sql IMMUTABLE AS $$
    SELECT ARRAY[4, 8, 12, 16];
$$;

CREATE FUNCTION hd_score_slot(p_player bigint) RETURNS integer LANGUAGE sql IMMUTABLE AS $$
    SELECT (p_player & 7)::integer;
$$;

-- One row counted in or out of its ranges at every width; a width whose range stays the same is left alone.
-- The rows are locked in one order (width, board, range, slot), whichever way a score moved, so that two
-- changes never wait on each other.
CREATE FUNCTION hd_count_scores() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    INSERT INTO score_counts AS c (board, shift, bucket, slot, players)
    SELECT d.board, d.shift, d.bucket, d.slot, sum(d.change) FROM (
        SELECT OLD.board, w.shift, OLD.score >> w.shift, hd_score_slot(OLD.player), -1
        FROM unnest(hd_score_shifts()) AS w(shift) WHERE TG_OP <> 'INSERT'
        UNION ALL
        SELECT NEW.board, w.shift, NEW.score >> w.shift, hd_score_slot(NEW.player), 1
        FROM unnest(hd_score_shifts()) AS w(shift) WHERE TG_OP <> 'DELETE') AS d(board, shift, bucket, slot, change)
    GROUP BY d.board, d.shift, d.bucket, d.slot HAVING sum(d.change) <> 0
    ORDER BY d.shift, d.board, d.bucket, d.slot
    ON CONFLICT (board, shift, bucket, slot) DO UPDATE SET players = c.players + excluded.players;
    RETURN NULL;
END $$;

CREATE FUNCTION hd_clear_score_counts() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    DELETE FROM score_counts;
    RETURN NULL;
END $$;

CREATE TRIGGER best_scores_counted AFTER INSERT OR DELETE OR UPDATE OF board, player, score ON best_scores
    FOR EACH ROW EXECUTE FUNCTION hd_count_scores();
CREATE TRIGGER best_scores_truncated AFTER TRUNCATE ON best_scores
    FOR EACH STATEMENT EXECUTE FUNCTION hd_clear_score_counts();
-- The triggers' lock on the table holds other writers off until the counts of the rows already there are in.
INSERT INTO score_counts (board, shift, bucket, slot, players)
SELECT b.board, w.shift, b.score >> w.shift, hd_score_slot(b.player), count(*)
FROM best_scores b, unnest(hd_score_shifts()) AS w(shift) GROUP BY 1, 2, 3, 4;

-- How many scores of the board beat p_score (a rank is one more): the scores above it inside its narrowest
-- range, then at each width the ranges above the score's own inside its range of the next wider width, and
-- at the widest every range above. (A series of known length: its estimate keeps the query off the JIT.)
CREATE FUNCTION hd_better_scores(p_board text, p_score bigint) RETURNS bigint LANGUAGE sql STABLE AS $$
    SELECT (SELECT count(*) FROM best_scores
            WHERE board = p_board AND score > p_score
              AND score < ((p_score >> (hd_score_shifts())[1]) + 1) << (hd_score_shifts())[1])
         + (SELECT coalesce(sum(r.players), 0) FROM generate_series(1, cardinality(hd_score_shifts())) AS i,
            LATERAL (SELECT sum(c.players) AS players FROM score_counts c
                     WHERE c.board = p_board AND c.shift = (hd_score_shifts())[i]
                       AND c.bucket > p_score >> (hd_score_shifts())[i]
                       AND c.bucket < coalesce(((p_score >> (hd_score_shifts())[i + 1]) + 1)
                                               << ((hd_score_shifts())[i + 1] - (hd_score_shifts())[i]),
                                               9223372036854775807)) AS r)::bigint;
$$;
)sql";

// Each operation of the server is one call of a function. A proxy database for the players spread over
// several servers has functions of the same names (server/sharding/proxy.sql), so the server's statements
// are the same on one database and on many.
const char* const Operations = R"sql(
CREATE FUNCTION hd_schema_version() RETURNS integer LANGUAGE sql STABLE AS $$
    SELECT max(version) FROM schema_migrations;
$$;

CREATE FUNCTION hd_add_device(p_player bigint, p_token_hash bytea) RETURNS bigint LANGUAGE sql AS $$
    INSERT INTO devices (token_hash, player) VALUES (p_token_hash, p_player) RETURNING player;
$$;

CREATE FUNCTION hd_sign_in(p_token_hash bytea) RETURNS bigint LANGUAGE plpgsql AS $$
DECLARE
    new_player bigint;
BEGIN
    INSERT INTO players DEFAULT VALUES RETURNING id INTO new_player;
    RETURN hd_add_device(new_player, p_token_hash);
END $$;

CREATE FUNCTION hd_player_for_token(p_token_hash bytea) RETURNS SETOF bigint LANGUAGE sql STABLE AS $$
    SELECT player FROM devices WHERE token_hash = p_token_hash;
$$;

-- A fresh code for the player: its earlier codes (and every expired one) go; false when the code is taken.
CREATE FUNCTION hd_add_link_code(p_code text, p_player bigint, p_seconds integer) RETURNS boolean
LANGUAGE plpgsql AS $$
BEGIN
    DELETE FROM link_codes WHERE player = p_player OR expires_at < now();
    INSERT INTO link_codes (code, player, expires_at) VALUES (p_code, p_player, now() + make_interval(secs => p_seconds))
    ON CONFLICT (code) DO NOTHING;
    RETURN FOUND;
END $$;

-- Uses the code up, expired or not.
CREATE FUNCTION hd_take_link_code(p_code text, OUT player bigint, OUT valid boolean) RETURNS SETOF record
LANGUAGE sql AS $$
    DELETE FROM link_codes WHERE code = p_code RETURNING player, expires_at > now();
$$;

-- The player of a valid code, the device's token now theirs; null for any other code.
CREATE FUNCTION hd_redeem_link_code(p_code text, p_token_hash bytea) RETURNS bigint LANGUAGE sql AS $$
    SELECT hd_add_device(t.player, p_token_hash) FROM hd_take_link_code(p_code) AS t WHERE t.valid;
$$;

CREATE FUNCTION hd_open_save(p_player bigint, p_name text, OUT version bigint, OUT played_seconds double precision)
RETURNS SETOF record LANGUAGE sql STABLE AS $$
    SELECT version, played_seconds FROM saved_games WHERE player = p_player AND name = p_name;
$$;

CREATE FUNCTION hd_read_save(p_player bigint, p_name text,
                             OUT version bigint, OUT played_seconds double precision, OUT data bytea)
RETURNS SETOF record LANGUAGE sql STABLE AS $$
    SELECT version, played_seconds, data FROM saved_games WHERE player = p_player AND name = p_name;
$$;

CREATE FUNCTION hd_history(p_player bigint, p_name text, OUT entry bigint, OUT version bigint,
                           OUT played_seconds double precision, OUT reason text, OUT kept_at bigint, OUT size bigint)
RETURNS SETOF record LANGUAGE sql STABLE AS $$
    SELECT entry, version, played_seconds, reason, extract(epoch FROM kept_at)::bigint, length(data)
    FROM save_history WHERE player = p_player AND name = p_name ORDER BY entry DESC;
$$;

CREATE FUNCTION hd_history_entry(p_player bigint, p_name text, p_entry bigint,
                                 OUT version bigint, OUT played_seconds double precision, OUT data bytea)
RETURNS SETOF record LANGUAGE sql STABLE AS $$
    SELECT version, played_seconds, data FROM save_history WHERE player = p_player AND name = p_name AND entry = p_entry;
$$;

CREATE FUNCTION hd_report_achievement(p_player bigint, p_id text, p_percent double precision,
                                      OUT percent double precision, OUT unlocked_at bigint)
LANGUAGE sql AS $$
    INSERT INTO achievements (player, id, percent, unlocked_at)
    VALUES (p_player, p_id, p_percent, CASE WHEN p_percent >= 100 THEN now() END)
    ON CONFLICT (player, id) DO UPDATE SET percent = greatest(achievements.percent, excluded.percent),
        unlocked_at = coalesce(achievements.unlocked_at, excluded.unlocked_at)
    RETURNING percent, extract(epoch FROM unlocked_at)::bigint;
$$;

CREATE FUNCTION hd_achievements(p_player bigint, OUT id text, OUT percent double precision, OUT unlocked_at bigint)
RETURNS SETOF record LANGUAGE sql STABLE AS $$
    SELECT id, percent, extract(epoch FROM unlocked_at)::bigint FROM achievements WHERE player = p_player ORDER BY id;
$$;

-- The player's best after the post, and whether this score made it.
CREATE FUNCTION hd_post_score(p_player bigint, p_board text, p_score bigint, OUT best bigint, OUT improved boolean)
LANGUAGE plpgsql AS $$
BEGIN
    INSERT INTO best_scores AS b (board, player, score) VALUES (p_board, p_player, p_score)
    ON CONFLICT (board, player) DO UPDATE SET score = excluded.score, posted_at = excluded.posted_at
    WHERE excluded.score > b.score;
    improved := FOUND;
    SELECT b.score INTO best FROM best_scores b WHERE b.board = p_board AND b.player = p_player;
END $$;

-- The top walks the rank index from its start (p_limit entries); the player's own place comes from the
-- score counts. Equal scores share a rank, the earlier one listed first.
CREATE FUNCTION hd_board(p_board text, p_player bigint, p_limit integer,
                         OUT is_mine boolean, OUT player bigint, OUT score bigint, OUT place bigint)
RETURNS SETOF record LANGUAGE sql STABLE AS $$
    WITH top AS (SELECT b.player, b.score, b.posted_at FROM best_scores b WHERE b.board = p_board
                 ORDER BY b.score DESC, b.posted_at, b.player LIMIT p_limit),
         mine AS (SELECT b.score FROM best_scores b WHERE b.board = p_board AND b.player = p_player)
    SELECT is_mine, player, score, place FROM (
        SELECT false AS is_mine, top.player, top.score, rank() OVER (ORDER BY top.score DESC) AS place, top.posted_at
        FROM top
        UNION ALL
        SELECT true, p_player, mine.score, hd_better_scores(p_board, mine.score) + 1, NULL FROM mine) AS rows
    ORDER BY is_mine, place, posted_at, player;
$$;
)sql";

}  // namespace

// The order and the numbers both matter. Apply walks the list from front to back and takes the
// last entry as the newest version, so versions must rise and a new step goes at the end. A
// database that has passed a step skips it from then on, so an edit to an old step's SQL reaches
// new databases but not existing ones; a change to an existing function needs a step of its own.
// PostgreSQL checks the body of an SQL-language function when it is created, which is why step 4,
// whose hd_board calls hd_better_scores, follows step 3.
const std::vector<Migration>& Migrations::All() {
    // Step 3 in numbers, for a score of 1000: its ranges are 62, 3, 0 and 0 at shifts 4, 8, 12 and
    // 16. hd_better_scores counts rows from 1001 to 1007 directly, then adds range 63 at shift 4
    // (1008 to 1023), ranges 4 to 15 at shift 8 (up to 4095), ranges 1 to 15 at shift 12 (up to
    // 65535) and everything above range 0 at shift 16. These pieces meet without gap or overlap. A
    // change of hd_score_shifts or hd_score_slot would need score_counts rebuilt, since the stored
    // rows were keyed by the old values.
    static const std::vector<Migration> steps = {
        {1, InitialSchema},
        {2, SaveFunctions},
        {3, ScoreCounts},
        {4, Operations},
    };
    // The list is built on the first call and lives until the program ends, so callers may keep
    // the reference. Its Sql pointers refer to string literals, which nobody has to free.
    return steps;
}

// Returns 0 when the database is already current. With a database at version 2 and the four steps
// above, steps 1 and 2 are skipped, 3 and 4 run, and the result is 2. An empty database counts as
// version 0 and gets all four. Any SQL error leaves as an exception, and the transaction's
// destructor then rolls back everything done here, including the steps that had succeeded before
// the failing one. The connection must have no other transaction open, because pqxx allows one at
// a time.
int Migrations::Apply(pqxx::connection& conn) {
    // PostgreSQL can roll back table and function definitions like rows, which is what makes one
    // transaction around all the steps possible. It also limits what a step may contain: a
    // statement that refuses to run inside a transaction, such as CREATE INDEX CONCURRENTLY, would
    // fail here.
    pqxx::work tx(conn);
    // The lock comes before the table is created and before the version is read. Two servers that
    // both read version 2 first would both try to run step 3, and the second would fail on objects
    // that already exist. Being a transaction-level lock, it is released by commit or rollback and
    // needs no unlock call. Every server must use the same number for it to exclude the others.
    tx.exec_params("SELECT pg_advisory_xact_lock($1)", MigrationLock);
    // This table has to exist before the version query below, and also before step 4, whose
    // hd_schema_version selects from it. It stands outside the numbered steps because it is what
    // records them.
    tx.exec(
        "CREATE TABLE IF NOT EXISTS schema_migrations ("
        " version integer PRIMARY KEY, applied_at timestamptz NOT NULL DEFAULT now())");
    // On a new table max gives null, and coalesce turns that into 0, which is below the first
    // step's number. At PostgreSQL's default isolation level each statement sees what was
    // committed before it began, so a server that waited for the lock reads the version its
    // predecessor has just written and finds nothing left to do.
    int current = tx.exec("SELECT coalesce(max(version), 0) FROM schema_migrations")[0][0].as<int>();
    const auto& steps = All();
    // A database at version 5 with a list ending at 4 has been through a step this program does
    // not know, so its tables and functions may no longer fit the statements here. The throw
    // happens before any step runs. The emptiness test comes first because back() on an empty
    // vector is undefined.
    if (!steps.empty() && current > steps.back().Version) {
        throw std::runtime_error("the database's schema is version " + std::to_string(current) +
                                 ", newer than this server's " + std::to_string(steps.back().Version));
    }
    int applied = 0;
    // Steps run in list order, so each finds the tables and functions of the earlier ones in
    // place, whether they were made in this transaction or long ago.
    for (const Migration& step : steps) {
        // The comparison is with the highest recorded version, not with a record per step. A step
        // added later with a number below that maximum would therefore be passed over silently on
        // existing databases.
        if (step.Version <= current) continue;
        // A step's text holds many statements separated by semicolons. The plain exec accepts
        // that, whereas a call with parameters takes a single statement, so step SQL cannot use $1
        // placeholders for values from here. The $$ marks in the texts are PostgreSQL quotes
        // around function bodies, which keep the semicolons inside from ending the CREATE
        // FUNCTION.
        tx.exec(step.Sql);
        // The record is written in the same transaction as the step, so the two cannot part: a
        // recorded step has run, and a step that was rolled back is not recorded. The primary key
        // on version makes a number used twice in the list fail here.
        tx.exec_params("INSERT INTO schema_migrations (version) VALUES ($1)", step.Version);
        ++applied;
    }
    // Until this point other sessions see none of the new objects. The commit publishes the steps
    // together with their records and releases the advisory lock, so the next waiting server goes
    // on with the finished schema.
    tx.commit();
    return applied;
}

}  // namespace hd::server
