// Each run gets the same data folder, so that consecutive runs see what earlier ones saved.
#include "GameRun.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace hd {

std::vector<nlohmann::json> GameRun::All(const std::string& event) const {
    std::vector<nlohmann::json> found;
    for (const auto& e : Events) {
        if (e["ev"] == event) found.push_back(e);
    }
    return found;
}

std::vector<std::string> GameRun::Sequence() const {
    std::vector<std::string> names;
    for (const auto& e : Events) names.push_back(e["ev"].get<std::string>());
    return names;
}

GameRunner::GameRunner() {
    static std::atomic<int> counter{0};
    dir_ = std::filesystem::temp_directory_path() /
           ("harrowdusk-scenario-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "data");
}

GameRunner::~GameRunner() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

namespace {
std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}
}  // namespace

GameRun GameRunner::Run(const std::string& script, const std::vector<std::string>& extra) {
    int n = runs_++;
    auto trace = dir_ / ("trace" + std::to_string(n) + ".jsonl");
    auto errors = dir_ / ("errors" + std::to_string(n) + ".txt");
    std::string command = Quote(HD_GAME_BINARY) + " --headless --window 480x270 --seed 1 --data-dir " +
                          Quote((dir_ / "data").string()) + " --trace " + Quote(trace.string());
    if (!script.empty()) {
        auto file = dir_ / ("script" + std::to_string(n) + ".txt");
        std::ofstream(file) << script;
        command += " --input " + Quote(file.string());
    }
    for (const std::string& arg : extra) (command += ' ') += Quote(arg);
    command += " 2>" + Quote(errors.string()) + " >/dev/null";
    GameRun run;
    int raw = std::system(command.c_str());
    run.Status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream err(errors);
    std::stringstream text;
    text << err.rdbuf();
    run.Errors = text.str();
    std::ifstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty()) run.Events.push_back(nlohmann::json::parse(line));
    }
    return run;
}

}  // namespace hd
