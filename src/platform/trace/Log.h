// The one channel for the game's runtime and data errors: a line on stderr and an `error` trace event.
#pragma once

#include <string>

namespace hd {

class Log {
public:
    // One line, without its newline. Called from another thread than the game's (the local
    // store's worker), the line goes to stderr only: trace events carry the game clock and their
    // listeners run game code, so they belong to the game's thread.
    static void Error(const std::string& line);
};

}  // namespace hd
