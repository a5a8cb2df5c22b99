/*
 * Ranks the first board's posts by their order, so equal scores still get ranks 1, 2, 3; an empty
 * board, or a limit of 0, leaves `Mine` unset.
 */
#include "platform/services/LocalScreens.h"

namespace hd {

BoardView LocalScreens::Board(int limit) const {
    const std::string board = services_.Boards().empty() ? std::string() : services_.Boards().front().Id;
    std::optional<int64_t> best = services_.BestScore(board);
    BoardView view;
    int64_t rank = 0;
    for (const ScorePost& post : services_.TopScores(board, limit)) {
        view.Top.push_back({0, post.Score, ++rank});
        if (best && post.Score == *best && !view.Mine) view.Mine = view.Top.back();
    }
    return view;
}

}  // namespace hd
