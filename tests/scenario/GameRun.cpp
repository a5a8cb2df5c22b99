// Each run gets the same data folder, so that consecutive runs see what earlier ones saved.
#include "GameRun.h"

#include "platform/storage/FileStore.h"
#include "profile/PlayerSaveFormat.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <thread>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace hd {

// Turns a script into a game process and its output into a GameRun. Start writes the script,
// builds a shell command and forks; Finish waits for that process, then reads back the error and
// trace files, which it finds by the run's index. Run is the two in a row. The accessors filter
// the parsed trace events and keep them in trace order, so tests can compare whole sequences.
std::vector<nlohmann::json> GameRun::All(const std::string& event) const {
    std::vector<nlohmann::json> found;
    for (const auto& e : Events) {
        if (e["ev"] == event) found.push_back(e);
    }
    return found;
}

std::vector<std::string> GameRun::Values(const std::string& event, const std::string& field) const {
    std::vector<std::string> values;
    for (const auto& e : All(event)) {
        // A string comes back bare and anything else as JSON text: true gives "true". The field
        // must be present in each event of this kind, since a const lookup does not check for a
        // missing key.
        values.push_back(e[field].is_string() ? e[field].get<std::string>() : e[field].dump());
    }
    return values;
}

nlohmann::json ReadJsonFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    // With exceptions off, text that does not parse gives a discarded value, which callers catch
    // with is_object().
    return nlohmann::json::parse(in, nullptr, false);
}

std::vector<std::string> GameRun::Sequence() const {
    std::vector<std::string> names;
    for (const auto& e : Events) names.push_back(e["ev"].get<std::string>());
    return names;
}

GameRunner::GameRunner() {
    // The process id keeps parallel test processes apart and the counter keeps runners within one
    // process apart, as DevicesTest has two at once. An earlier process may have had the same id,
    // so the folder is cleared first.
    static std::atomic<int> counter{0};
    dir_ = std::filesystem::temp_directory_path() /
           ("harrowdusk-scenario-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "data");
}

bool GameRunner::WriteProfile(int32_t money, float playTime) const {
    PlayerSave local;
    local.PlayerMoney = money;
    local.PlayTimeSeconds = playTime;
    return WriteFileAtomically((dir_ / "data" / "HarrowduskSaveTest4.dat").string(), WritePlayerSaveFile(local));
}

GameRunner::~GameRunner() {
    // The error_code overload reports failure without throwing, which a destructor must not do.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

namespace {
std::string Quote(const std::string& s) {
    std::string q = "'";
    // A single quote cannot be escaped inside single quotes, so it closes the string, adds an
    // escaped quote and reopens it: it's becomes 'it'\''s'.
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}
}  // namespace

GameRunner::Started GameRunner::Start(const std::string& script, const std::vector<std::string>& extra) {
    // The index goes into the names of the script, error and trace files, so a later run does not
    // overwrite those of an earlier one.
    int n = runs_++;
    auto errors = dir_ / ("errors" + std::to_string(n) + ".txt");
    const std::string mode = realTime_ ? "export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy; exec " : "exec ";
    const std::string frames = realTime_ ? " --mute" : " --headless";
    std::string command = mode + Quote(HD_GAME_BINARY) + frames + " --window 480x270 --seed 1 --data-dir " +
                          Quote((dir_ / "data").string()) + " --trace " + Quote(TraceFile(n).string());
    if (!script.empty()) {
        auto file = dir_ / ("script" + std::to_string(n) + ".txt");
        std::ofstream(file) << script;
        command += " --input " + Quote(file.string());
    }
    // Extras follow the defaults, so a test can pass an option again, such as --trace, and have
    // its own value come last.
    for (const std::string& arg : extra) (command += ' ') += Quote(arg);
    command += " 2>" + Quote(errors.string()) + " >/dev/null";
    // exec: the child is the game itself, so that signals reach it.
    pid_t pid = ::fork();
    if (pid == 0) {
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return {pid, n};
}

GameRun GameRunner::Finish(const Started& started, std::chrono::seconds limit) {
    GameRun run;
    if (started.Pid < 0) return run;
    int raw = 0;
    const auto giveUp = std::chrono::steady_clock::now() + limit;
    pid_t done = 0;
    // waitpid gives 0 while the game runs, its pid once it has ended and -1 on an error; only 0
    // keeps the loop going, and only 0 leads to the kill below.
    while ((done = ::waitpid(started.Pid, &raw, WNOHANG)) == 0 && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (done == 0) {
        ::kill(started.Pid, SIGKILL);
        ::waitpid(started.Pid, &raw, 0);
    }
    run.Status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream err(dir_ / ("errors" + std::to_string(started.Index) + ".txt"));
    std::stringstream text;
    text << err.rdbuf();
    run.Errors = text.str();
    std::ifstream lines(TraceFile(started.Index));
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty()) run.Events.push_back(nlohmann::json::parse(line));
    }
    return run;
}

GameRun GameRunner::Run(const std::string& script, const std::vector<std::string>& extra) {
    return Finish(Start(script, extra));
}

}  // namespace hd
