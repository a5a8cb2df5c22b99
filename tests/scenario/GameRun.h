// Runs the real game binary headless with a script and collects its exit status and trace.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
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
    // One field of every such event, strings as they are and anything else as JSON text.
    std::vector<std::string> Values(const std::string& event, const std::string& field) const;
    std::vector<std::string> Sequence() const;
};

// Buys player skin 1 (50 coins) and leaves the shop, which saves; the quit saves again.
inline constexpr const char* BuySkinAndQuit = R"(on load
0.5 press Canvas/Main/Shop
1.0 press Canvas/Shop/ShopButtons/Skins
1.5 press Canvas/Shop/ShopSkins/Content/Skin 1
2.0 press Canvas/Shop/Back
2.5 quit
)";

// 200 s of game clock in the menu, in long frames so that it takes little wall time, then the quit's save.
inline const std::vector<std::string> LongMenuStay = {"--fixed-dt", "0.25"};
inline constexpr const char* StayAndQuit = "on load\n200 quit\n";

// A JSON file such as a --dump-profile output; discarded JSON when it does not parse.
nlohmann::json ReadJsonFile(const std::filesystem::path& file);

class GameRunner {
public:
    static constexpr std::chrono::seconds DefaultLimit{120};

    GameRunner();
    ~GameRunner();
    std::filesystem::path Dir() const { return dir_; }
    // Later runs play in real time, as a player's game does (a window on SDL's dummy driver), not
    // headless with fixed frames, where a frame waits for the answers due in it.
    void PlayInRealTime() { realTime_ = true; }
    // A local profile file in the data folder with this balance and play time, the rest defaults.
    bool WriteProfile(int32_t money, float playTime) const;
    // Writes `script` (when not empty) and runs the game with it and `extra` arguments.
    GameRun Run(const std::string& script, const std::vector<std::string>& extra = {});

    // The same, with the game left running: Finish waits for it and collects what Run gives.
    struct Started {
        pid_t Pid = -1;
        int Index = 0;
    };
    Started Start(const std::string& script, const std::vector<std::string>& extra = {});
    // A game still running after `limit` is killed, and its status is -1.
    GameRun Finish(const Started& run, std::chrono::seconds limit = DefaultLimit);
    std::filesystem::path TraceFile(int index) const { return dir_ / ("trace" + std::to_string(index) + ".jsonl"); }

private:
    std::filesystem::path dir_;
    int runs_ = 0;
    bool realTime_ = false;
};

}  // namespace hd
