-- On the proxy database: a function for every operation of the server, of the same name and columns as the
-- one of the services schema, run on the player's shard (RUN ON hashint8(p_player)) or assembled from every
-- shard. The cluster 'hd_players' (a FOREIGN SERVER of the plproxy wrapper, one partition_N option per
-- shard, reached through pgbouncer) is created before this file runs.

CREATE SEQUENCE hd_player_ids;

-- Every shard's schema version: the server starts only when each is its own.
CREATE FUNCTION hd_schema_versions() RETURNS SETOF integer AS $$
    CLUSTER 'hd_players';
    RUN ON ALL;
    TARGET hd_schema_version;
$$ LANGUAGE plproxy;

-- Signing in and linking devices.

CREATE FUNCTION hd_create_player(p_player bigint, p_token_hash bytea) RETURNS bigint AS $$
    CLUSTER 'hd_players';
    RUN ON hashint8(p_player);
$$ LANGUAGE plproxy;

-- The first sign-in of a device: a new id from the proxy's sequence, the rows on that id's shard.
CREATE FUNCTION hd_sign_in(p_token_hash bytea) RETURNS bigint LANGUAGE sql AS $$
    SELECT hd_create_player(nextval('hd_player_ids'), p_token_hash);
$$;

-- A token does not name its shard: every shard is asked (the server remembers the answer).
CREATE FUNCTION hd_player_for_token(p_token_hash bytea) RETURNS SETOF bigint AS $$
    CLUSTER 'hd_players';
    RUN ON ALL;
$$ LANGUAGE plproxy;

CREATE FUNCTION hd_add_device(p_player bigint, p_token_hash bytea) RETURNS bigint AS $$
    CLUSTER 'hd_players';
    RUN ON hashint8(p_player);
$$ LANGUAGE plproxy;

CREATE FUNCTION hd_link_code_live_anywhere(p_code text) RETURNS SETOF boolean AS $$
    CLUSTER 'hd_players';
    RUN ON ALL;
    TARGET hd_link_code_live;
$$ LANGUAGE plproxy;

CREATE FUNCTION hd_add_link_code_on_shard(p_code text, p_player bigint, p_seconds integer) RETURNS boolean AS $$
    CLUSTER 'hd_players';
    RUN ON hashint8(p_player);
    TARGET hd_add_link_code;
$$ LANGUAGE plproxy;

-- A code lives beside its player; a code that is live on any shard counts as taken, so that a device
-- redeeming it, which has no player and so no shard yet, finds it on one shard only.
CREATE FUNCTION hd_add_link_code(p_code text, p_player bigint, p_seconds integer) RETURNS boolean
LANGUAGE plpgsql AS $$
BEGIN
    IF EXISTS (SELECT FROM hd_link_code_live_anywhere(p_code)) THEN
        RETURN false;
    END IF;
    RETURN hd_add_link_code_on_shard(p_code, p_player, p_seconds);
END $$;

CREATE FUNCTION hd_take_link_code_anywhere(p_code text, OUT player bigint, OUT valid boolean)
RETURNS SETOF record AS $$
    CLUSTER 'hd_players';
    RUN ON ALL;
    TARGET hd_take_link_code;
$$ LANGUAGE plproxy;

-- Every shard gives up its row of the code (at most one has a live one); the device joins that player on
-- the player's shard. Two live rows (codes drawn at the same moment on two shards) name no one: refused.
CREATE FUNCTION hd_redeem_link_code(p_code text, p_token_hash bytea) RETURNS bigint LANGUAGE plpgsql AS $$
DECLARE
    owners bigint[];
BEGIN
    SELECT array_agg(t.player) INTO owners FROM hd_take_link_code_anywhere(p_code) AS t WHERE t.valid;
    IF cardinality(owners) IS DISTINCT FROM 1 THEN
        RETURN NULL;
    END IF;
    RETURN hd_add_device(owners[1], p_token_hash);
END $$;

-- Saved games, on the player's shard.

CREATE FUNCTION hd_open_save(p_player bigint, p_name text, OUT version bigint, OUT played_seconds double precision)
RETURNS SETOF record AS $$
    CLUSTER 'hd_players';
    RUN ON hashint8(p_player);
$$ LANGUAGE plproxy;

CREATE FUNCTION hd_read_save(p_player bigint, p_name text,
                             OUT version bigint, OUT played_seconds double precision, OUT data bytea)
RETURNS SETOF record AS $$
    CLUSTER 'hd_players';
    RUN ON hashint8(p_player);
$$ LANGUAGE plproxy;

CREATE FUNCTION hd_commit_save(p_player bigint, p_name text, p_opened bigint, p_played double precision,
                               p_data bytea, p_keep integer,
                               OUT outcome text, OUT stored_version bigint, OUT stored_played double precision)
AS $$
    CLUSTER 'hd_players';
    RUN ON hashint8(p_player);
$$ LANGUAGE plproxy;

CREATE FUNCTION hd_history(p_player bigint, p_name text, OUT entry bigint, OUT version bigint,
                           OUT played_seconds double precision, OUT reason text, OUT kept_at bigint, OUT size bigint)
RETURNS SETOF record AS $$
    CLUSTER 'hd_players';
    RUN ON hashint8(p_player);
$$ LANGUAGE plproxy;

CREATE FUNCTION hd_history_entry(p_player bigint, p_name text, p_entry bigint,
                                 OUT version bigint, OUT played_seconds double precision, OUT data bytea)
RETURNS SETOF record AS $$
    CLUSTER 'hd_players';
    RUN ON hashint8(p_player);
$$ LANGUAGE plproxy;

CREATE FUNCTION hd_restore_save(p_player bigint, p_name text, p_entry bigint, p_keep integer,
                                OUT stored_version bigint, OUT stored_played double precision)
RETURNS SETOF record AS $$
    CLUSTER 'hd_players';
    RUN ON hashint8(p_player);
$$ LANGUAGE plproxy;

-- Achievements, on the player's shard.

CREATE FUNCTION hd_report_achievement(p_player bigint, p_id text, p_percent double precision,
                                      OUT percent double precision, OUT unlocked_at bigint) AS $$
    CLUSTER 'hd_players';
    RUN ON hashint8(p_player);
$$ LANGUAGE plproxy;

CREATE FUNCTION hd_achievements(p_player bigint, OUT id text, OUT percent double precision, OUT unlocked_at bigint)
RETURNS SETOF record AS $$
    CLUSTER 'hd_players';
    RUN ON hashint8(p_player);
$$ LANGUAGE plproxy;

-- The board: a player's best score on the player's shard, the board assembled from every shard.

CREATE FUNCTION hd_post_score(p_player bigint, p_board text, p_score bigint, OUT best bigint, OUT improved boolean)
AS $$
    CLUSTER 'hd_players';
    RUN ON hashint8(p_player);
$$ LANGUAGE plproxy;

CREATE FUNCTION hd_best_score(p_board text, p_player bigint) RETURNS SETOF bigint AS $$
    CLUSTER 'hd_players';
    RUN ON hashint8(p_player);
$$ LANGUAGE plproxy;

CREATE FUNCTION hd_board_top_all(p_board text, p_limit integer,
                                 OUT player bigint, OUT score bigint, OUT posted_at timestamptz)
RETURNS SETOF record AS $$
    CLUSTER 'hd_players';
    RUN ON ALL;
    TARGET hd_board_top;
$$ LANGUAGE plproxy;

-- Each shard's count of better scores, from its own score counts.
CREATE FUNCTION hd_better_scores_all(p_board text, p_score bigint) RETURNS SETOF bigint AS $$
    CLUSTER 'hd_players';
    RUN ON ALL;
    TARGET hd_better_scores;
$$ LANGUAGE plproxy;

-- The same rows as the single server's board: the top with ranks, then the player's own place.
CREATE FUNCTION hd_board(p_board text, p_player bigint, p_limit integer,
                         OUT is_mine boolean, OUT player bigint, OUT score bigint, OUT place bigint)
RETURNS SETOF record LANGUAGE sql STABLE AS $$
    WITH top AS (SELECT * FROM hd_board_top_all(p_board, p_limit)
                 ORDER BY score DESC, posted_at, player LIMIT p_limit),
         ranked AS (SELECT player, score, posted_at, rank() OVER (ORDER BY score DESC) AS place FROM top),
         mine AS (SELECT s AS score FROM hd_best_score(p_board, p_player) AS s)
    SELECT is_mine, player, score, place FROM (
        SELECT false AS is_mine, player, score, place, posted_at FROM ranked
        UNION ALL
        SELECT true, p_player, mine.score,
               (SELECT coalesce(sum(c), 0) FROM hd_better_scores_all(p_board, mine.score) AS c)::bigint + 1, NULL
        FROM mine) AS rows
    ORDER BY is_mine, place, posted_at, player;
$$;
