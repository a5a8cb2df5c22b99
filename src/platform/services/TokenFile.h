// The device's secret for the game-services server, in the data folder, readable by its owner only.
#pragma once

#include <optional>
#include <string>

namespace hd {

class TokenFile {
public:
    explicit TokenFile(std::string path) : path_(std::move(path)) {}

    // Nullopt when there is none; a file that holds no well-formed token is logged and set aside.
    std::optional<std::string> Read() const;
    // Written whole or not at all, mode 0600 from its creation; false (logged) when it cannot be.
    bool Write(const std::string& token) const;
    // Keeps a token the server refused beside the file, for the player's support, and frees the name.
    void SetAside(const std::string& why) const;
    static bool WellFormed(const std::string& token);

private:
    std::string path_;
};

}  // namespace hd
