// Achievements and the leaderboard.
#include <vector>

#include "ServicesFixture.h"

namespace hd::server::testing {
namespace {

using ScoresTest = ServicesTest;

// Tests achievements and leaderboards through the HTTP interface, reaching into the database where
// requests alone would not do. Direct SQL moves a stored time back, fills a board with many
// players, deletes rows and computes reference ranks. The last test runs a fixed series of score
// changes and, after every one, compares the kept counts and the ranks served with values counted
// afresh from best_scores.
constexpr const char* Board = "leaderboard_survival_times";

Answer PostScore(ServicesClient& device, int64_t score) {
    return device.Post(std::string("/v1/boards/") + Board + "/scores", {{"score", score}});
}

TEST_F(ScoresTest, AnAchievementUnlocksOnceAndKeepsItsTime) {
    ServicesClient device = NewPlayer();
    Answer half = device.Post("/v1/achievements/achievement_survivalist", {{"percent", 50}});
    ASSERT_EQ(half.Status, 200) << half.Body;
    EXPECT_FALSE(half.Body["unlocked"]);
    EXPECT_TRUE(half.Body["unlocked_at"].is_null());

    Answer full = device.Post("/v1/achievements/achievement_survivalist", {{"percent", 100}});
    EXPECT_TRUE(full.Body["unlocked"]);
    int64_t when = full.Body["unlocked_at"];
    // A minute's leeway between the clock behind the stored time and the test's own.
    EXPECT_NEAR(static_cast<double>(when), static_cast<double>(std::time(nullptr)), 60);

    // Moves the unlock an hour back, because a second report within the same second would give the
    // same time even if it overwrote the first.
    Db().Sql("UPDATE achievements SET unlocked_at = unlocked_at - interval '1 hour'");
    Answer again = device.Post("/v1/achievements/achievement_survivalist", {{"percent", 100}});
    EXPECT_EQ(again.Body["unlocked_at"], when - 3600);
    // A lower report must not take progress back: the answer gives the stored 100, not the 20 just
    // sent.
    Answer lower = device.Post("/v1/achievements/achievement_survivalist", {{"percent", 20}});
    EXPECT_EQ(lower.Body["percent"], 100);
    EXPECT_TRUE(lower.Body["unlocked"]);

    device.Post("/v1/achievements/achievement_treasure_pile", {{"percent", 100}});
    auto list = device.Get("/v1/achievements").Body["achievements"];
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]["id"], "achievement_survivalist");
    EXPECT_EQ(list[1]["id"], "achievement_treasure_pile");
    EXPECT_TRUE(NewPlayer().Get("/v1/achievements").Body["achievements"].empty());
}

TEST_F(ScoresTest, TheBoardKeepsEachPlayersBestInOrder) {
    ServicesClient a = NewPlayer(), b = NewPlayer(), c = NewPlayer();
    EXPECT_EQ(PostScore(a, 300).Body["improved"], true);
    EXPECT_EQ(PostScore(a, 200).Body["best"], 300);  // A worse run leaves the best.
    PostScore(b, 500);
    PostScore(c, 300);
    // Asked as c, so "mine" below is c's row: one better score, b's 500, gives rank 2, and the tie
    // with a doesn't push it down.
    Answer board = c.Get(std::string("/v1/boards/") + Board);
    ASSERT_EQ(board.Status, 200) << board.Body;
    auto top = board.Body["top"];
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top[0]["player"], b.Player());
    EXPECT_EQ(top[0]["rank"], 1);
    // Equal scores share a rank; the earlier one is listed first.
    EXPECT_EQ(top[1]["player"], a.Player());
    EXPECT_EQ(top[1]["rank"], 2);
    EXPECT_EQ(top[2]["player"], c.Player());
    EXPECT_EQ(top[2]["rank"], 2);
    EXPECT_EQ(board.Body["mine"]["rank"], 2);
    EXPECT_EQ(board.Body["mine"]["score"], 300);
    // A player without a score on the board still gets the list, but null for their own row.
    EXPECT_TRUE(NewPlayer().Get(std::string("/v1/boards/") + Board).Body["mine"].is_null());
    EXPECT_TRUE(a.Get("/v1/boards/another_board").Body["top"].empty());
}

TEST_F(ScoresTest, ThePlayersRankIsGivenBeyondTheTopHundred) {
    // 150 other players, scores 1000 to 1149, straight into the table.
    Db().Sql(
        "WITH p AS (INSERT INTO players SELECT FROM generate_series(1, 150) RETURNING id) "
        "INSERT INTO best_scores (board, player, score) "
        "SELECT 'crowded', id, 1000 + row_number() OVER (ORDER BY id) - 1 FROM p");
    ServicesClient me = NewPlayer();
    // Equals one of the generated scores, so the rank below also shows that a tie does not count
    // as better.
    ASSERT_EQ(me.Post("/v1/boards/crowded/scores", {{"score", 1020}}).Status, 200);
    Answer board = me.Get("/v1/boards/crowded");
    auto top = board.Body["top"];
    ASSERT_EQ(top.size(), 100u);
    EXPECT_EQ(top[0]["score"], 1149);
    // The hundredth from the top: 1149 - 99 = 1050.
    EXPECT_EQ(top[99]["score"], 1050);
    for (size_t i = 1; i < top.size(); ++i) EXPECT_EQ(top[i]["rank"], i + 1);
    // The better scores are 1021 to 1149, 129 of them, so the rank is 130, well outside the
    // hundred listed.
    EXPECT_EQ(board.Body["mine"]["rank"], 1149 - 1020 + 1);
    EXPECT_EQ(board.Body["mine"]["score"], 1020);
}

// The rank comes from counts per range of scores at four widths (16, 256, 4096 and 65536), each split over
// slots by player: at every step it must be the plain count of better scores, and the counts the table's own.
TEST_F(ScoresTest, RanksFromTheScoreCountsEqualThePlainCount) {
    const std::string board = "edges";
    struct Step {
        const char* What;
        int Player;
        int64_t Score;  // Negative: the player's row deleted instead.
    };
    // The steps build on each other, so their order matters. The scores sit on both sides of range
    // edges: 255 >> 8 is 0 and 256 >> 8 is 1, and 65535 and 65536 part in the same way at a shift
    // of 16. Improving from 0 to 10 stays in one range even at the narrowest width, while 255 to
    // 100000 changes range at all four.
    const Step steps[] = {
        {"the first score", 0, 500},
        {"zero", 1, 0},
        {"the last of a range", 2, 255},
        {"the first of the next", 3, 256},
        {"a tie at the edge", 4, 256},
        {"a tie at the edge, again", 5, 256},
        {"one above the edge", 6, 257},
        {"the highest score", 7, int64_t{7} * 24 * 3600 * 10},
        {"a tie inside a range", 8, 500},
        {"improving inside the narrowest range", 1, 10},
        {"improving across narrow ranges onto a tie", 1, 500},
        {"improving across every width", 2, 100000},
        {"a worse run changes nothing", 3, 5},
        {"leaving the tie at the edge", 4, 4095},
        {"onto the next width's edge", 5, 4096},
        {"onto the edge of the widest range", 6, 65536},
        {"just under it", 1, 65535},
        {"deleted", 8, -1},
        {"deleted at the top", 7, -1},
        {"back after a deletion", 8, 65540},
    };
    std::vector<ServicesClient> players;
    // One for every index the steps use, 0 to 8; none has a score on this board yet.
    for (int i = 0; i < 9; ++i) players.push_back(NewPlayer());
    // Counts the rows on which a fresh count and the kept one disagree; "0" means they are equal.
    // The join includes the number of players, so a range counted as 3 on one side and 2 on the
    // other matches nothing and shows up as two rows. Kept rows of zero are left out, since a
    // fresh count has no group for an empty range.
    auto countsMatch = [&] {
        return Db().Query(
            "SELECT count(*) FROM (SELECT w.shift, b.score >> w.shift AS bucket, hd_score_slot(b.player) AS slot, "
            "count(*) AS players FROM best_scores b, unnest(hd_score_shifts()) AS w(shift) "
            "WHERE b.board = '" + board + "' GROUP BY 1, 2, 3) AS t FULL JOIN (SELECT shift, bucket, slot, players "
            "FROM score_counts WHERE board = '" + board + "' AND players <> 0) AS c USING (shift, bucket, slot, players) "
            "WHERE t.bucket IS NULL OR c.bucket IS NULL");
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.What);
        if (step.Score < 0) {
            // Goes past the server, straight to the table, so the counts must follow a row's
            // removal there as well.
            Db().Sql("DELETE FROM best_scores WHERE board = '" + board + "' AND player = " +
                     std::to_string(players[step.Player].Player()));
        } else {
            ASSERT_EQ(players[step.Player].Post("/v1/boards/" + board + "/scores", {{"score", step.Score}}).Status, 200);
        }
        EXPECT_EQ(countsMatch(), "0");
        // Asks for every player, not just the one who moved, because one change can shift the
        // ranks of others.
        for (ServicesClient& p : players) {
            // One more than the number of better scores. After the step that adds 257, the players
            // at 256 have 500 and 257 above them and so share rank 3.
            std::string plain = Db().Query(
                "SELECT count(*) + 1 FROM best_scores WHERE board = '" + board + "' AND score > "
                "(SELECT score FROM best_scores WHERE board = '" + board + "' AND player = " +
                std::to_string(p.Player()) + ")");
            Answer view = p.Get("/v1/boards/" + board);
            ASSERT_EQ(view.Status, 200);
            // Players who have not posted yet, or whose row was deleted, have no rank to compare.
            // The plain count would still say 1 for them, as comparing with a missing score
            // matches no row.
            if (view.Body["mine"].is_null()) continue;
            EXPECT_EQ(std::to_string(view.Body["mine"]["rank"].get<int64_t>()), plain) << "player " << p.Player();
        }
    }
}

}  // namespace
}  // namespace hd::server::testing
