// Runs the real game binary headless with a script and collects its exit status and trace.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace hd {

struct GameRun {
    int Status = -1;
    std::string Errors;
    std::vector<nlohmann::json> Events;

    std::vector<nlohmann::json> All(const std::string& event) const;
    std::vector<std::string> Sequence() const;
};

class GameRunner {
public:
    GameRunner();
    ~GameRunner();
    std::filesystem::path Dir() const { return dir_; }
    // Writes `script` (when not empty) and runs the game with it and `extra` arguments.
    GameRun Run(const std::string& script, const std::vector<std::string>& extra = {});

private:
    std::filesystem::path dir_;
    int runs_ = 0;
};

}  // namespace hd
