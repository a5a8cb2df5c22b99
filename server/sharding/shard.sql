-- On every shard, after the services schema: the functions that the proxy's functions of the same names run.
-- A player's rows (players, devices, saved games, achievements, best scores) all live on the shard of
-- hashint8(player) & (shards - 1).

CREATE FUNCTION hd_create_player(p_player bigint, p_token_hash bytea) RETURNS bigint LANGUAGE sql AS $$
    INSERT INTO players (id) VALUES (p_player);
    INSERT INTO devices (token_hash, player) VALUES (p_token_hash, p_player);
    SELECT p_player;
$$;

CREATE FUNCTION hd_player_for_token(p_token_hash bytea) RETURNS SETOF bigint LANGUAGE sql STABLE AS $$
    SELECT player FROM devices WHERE token_hash = p_token_hash;
$$;

CREATE FUNCTION hd_post_score(p_player bigint, p_board text, p_score bigint) RETURNS bigint LANGUAGE sql AS $$
    INSERT INTO best_scores (board, player, score) VALUES (p_board, p_player, p_score)
    ON CONFLICT (board, player) DO UPDATE SET score = excluded.score, posted_at = excluded.posted_at
    WHERE excluded.score > best_scores.score;
    SELECT score FROM best_scores WHERE board = p_board AND player = p_player;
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

-- This shard's count of scores better than p_score; a rank is one more than the sum over the shards.
CREATE FUNCTION hd_better_scores(p_board text, p_score bigint) RETURNS bigint LANGUAGE sql STABLE AS $$
    SELECT count(*) FROM best_scores WHERE board = p_board AND score > p_score;
$$;
