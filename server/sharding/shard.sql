-- On every shard, after the services schema (harrowdusk-services --migrate-only): the shard's own parts of
-- the proxy's functions. A player's rows (player, devices, linking codes, saved games and their history,
-- achievements, best scores) all live on the shard of hashint8(player) & (shards - 1); the schema's own
-- functions (hd_open_save, hd_commit_save, hd_post_score, hd_better_scores...) serve the proxy's calls of the
-- same names.

-- The first sign-in of a device with the id that the proxy drew: the rows on that id's shard.
CREATE FUNCTION hd_create_player(p_player bigint, p_token_hash bytea) RETURNS bigint LANGUAGE sql AS $$
    INSERT INTO players (id) VALUES (p_player);
    SELECT hd_add_device(p_player, p_token_hash);
$$;

-- Whether a live code of that value is here, so that the proxy keeps each code unique over the shards.
CREATE FUNCTION hd_link_code_live(p_code text) RETURNS SETOF boolean LANGUAGE sql STABLE AS $$
    SELECT true FROM link_codes WHERE code = p_code AND expires_at > now();
$$;

CREATE FUNCTION hd_best_score(p_board text, p_player bigint) RETURNS SETOF bigint LANGUAGE sql STABLE AS $$
    SELECT score FROM best_scores WHERE board = p_board AND player = p_player;
$$;

-- This shard's part of the top: the global top n is among the shards' tops of n.
CREATE FUNCTION hd_board_top(p_board text, p_limit integer,
                             OUT player bigint, OUT score bigint, OUT posted_at timestamptz)
RETURNS SETOF record LANGUAGE sql STABLE AS $$
    SELECT player, score, posted_at FROM best_scores WHERE board = p_board
    ORDER BY score DESC, posted_at, player LIMIT p_limit;
$$;
