-- On the proxy database: PL/Proxy functions that run the shard functions of shard.sql, and the board
-- assembled from every shard. The cluster 'hd_players' (a FOREIGN SERVER of the plproxy wrapper, one
-- partition_N option per shard, reached through pgbouncer) is created before this file runs.

CREATE SEQUENCE hd_player_ids;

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

CREATE FUNCTION hd_post_score(p_player bigint, p_board text, p_score bigint) RETURNS bigint AS $$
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

-- A saved-game commit runs the server's own function (schema step 2) on the player's shard.
CREATE FUNCTION hd_commit_save(p_player bigint, p_name text, p_opened bigint, p_played double precision,
                               p_data bytea, p_keep integer,
                               OUT outcome text, OUT stored_version bigint, OUT stored_played double precision)
AS $$
    CLUSTER 'hd_players';
    RUN ON hashint8(p_player);
$$ LANGUAGE plproxy;
