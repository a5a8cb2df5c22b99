// The device's secret for the game-services server, in the data folder, readable by its owner only.
#pragma once

#include <optional>
#include <string>

namespace hd {

// Runs on the provider's thread: the lines worth an `error` event are handed back, for the game's
// thread to log, instead of being logged here.
class TokenFile {
public:
    explicit TokenFile(std::string path) : path_(std::move(path)) {}

    struct Reading {
        std::optional<std::string> Token;  // none: no file, or none that holds a token
        std::string SetAside;              // the line that says a file was set aside, or empty
    };
    // A file that is not a regular one (a FIFO is never waited on) or holds no well-formed token is set aside.
    Reading Read() const;
    // Written whole or not at all, mode 0600 from its creation; false (logged) when it cannot be.
    bool Write(const std::string& token) const;
    // Keeps the file beside it under a name no earlier one has (`.refused`, `.refused-2`, ...), for
    // the player's support, and frees the name; the line that says so.
    std::string SetAside(const std::string& why) const;
    static bool WellFormed(const std::string& token);

private:
    std::string path_;
};

}  // namespace hd
