// Kills a process at random moments while it saves the profile over and over: the file it
// leaves behind always holds a whole profile, the one before the kill or the one after.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace hd {
namespace {

using namespace std::chrono;

// A running save loop with the read end of its stdout: one byte once ready, then one per save.
struct SaveLoop {
    pid_t Pid = -1;
    int Saves = -1;

    SaveLoop(const std::filesystem::path& folder, int first) {
        const std::string firstArg = std::to_string(first);
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0) return;
        Pid = ::fork();
        if (Pid == 0) {
            ::dup2(pipeEnds[1], STDOUT_FILENO);
            ::close(pipeEnds[0]);
            ::close(pipeEnds[1]);
            ::execl(HD_SAVE_LOOP, HD_SAVE_LOOP, folder.c_str(), firstArg.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(pipeEnds[1]);
        Saves = pipeEnds[0];
    }
    ~SaveLoop() {
        if (Pid > 0) Kill();
        if (Saves >= 0) ::close(Saves);
    }
    SaveLoop(const SaveLoop&) = delete;
    SaveLoop& operator=(const SaveLoop&) = delete;

    // True once it has settled the profile and is about to save.
    bool Ready() {
        pollfd p{Saves, POLLIN, 0};
        char byte;
        return ::poll(&p, 1, 5000) == 1 && ::read(Saves, &byte, 1) == 1;
    }
    // SIGKILL; true when that is what ended it.
    bool Kill() {
        ::kill(Pid, SIGKILL);
        int status = 0;
        ::waitpid(Pid, &status, 0);
        Pid = -1;
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }
    // The saves completed, as far as they were reported before the end.
    int CountReported() {
        int count = 0;
        char buffer[4096];
        for (ssize_t n; (n = ::read(Saves, buffer, sizeof buffer)) > 0;) count += static_cast<int>(n);
        return count;
    }
};

// Removed again however the test ends.
struct ScratchFolder {
    std::filesystem::path Path =
        std::filesystem::temp_directory_path() / ("harrowdusk-kill-" + std::to_string(::getpid()));
    ScratchFolder() { std::filesystem::remove_all(Path); }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(Path, ignored);
    }
};

// Runs the helper to its end; its exit status.
int RunHelper(const std::vector<std::string>& args) {
    pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char*> argv{const_cast<char*>(HD_SAVE_LOOP)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(HD_SAVE_LOOP, argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// "missing" for no file.
std::string Contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return "missing";
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// 0 or 1 for a file that is exactly one of the two profiles' files, -1 for anything else.
int Holds(const std::string& contents, const std::string (&images)[2]) {
    for (int which : {0, 1}) {
        if (contents == images[which]) return which;
    }
    return -1;
}

// How long one save takes here, so that the kills spread over a whole save and into the next.
// Leaves a saved file behind for the kills to find.
microseconds SaveDuration(const std::filesystem::path& folder) {
    SaveLoop loop(folder, 0);
    if (!loop.Ready()) return microseconds(0);
    std::this_thread::sleep_for(milliseconds(200));
    loop.Kill();
    return microseconds(200000) / std::max(1, loop.CountReported());
}

TEST(KillDuringSaveTest, TheFileAlwaysHoldsTheOldOrTheNewProfile) {
    constexpr int Kills = 200;
    const ScratchFolder scratch;
    const std::filesystem::path& root = scratch.Path;
    auto folder = root / "data";
    std::filesystem::create_directories(folder);
    auto start = steady_clock::now();
    ASSERT_EQ(RunHelper({"images", root.string()}), 0);
    const std::string images[2] = {Contents(root / "profile0.image"), Contents(root / "profile1.image")};
    ASSERT_NE(images[0], images[1]);
    const auto file = folder / "HarrowduskSaveTest4.dat";
    microseconds save = SaveDuration(folder);
    ASSERT_GT(save.count(), 0) << "the save loop did not start";

    std::mt19937 random(4);
    std::uniform_int_distribution<long> delay(0, 2 * save.count());
    int held[2] = {0, 0};
    for (int i = 0; i < Kills; ++i) {
        SaveLoop loop(folder, i % 2);
        ASSERT_TRUE(loop.Ready()) << "kill " << i;
        std::this_thread::sleep_for(microseconds(delay(random)));
        ASSERT_TRUE(loop.Kill()) << "the loop ended by itself before kill " << i;
        int holds = Holds(Contents(file), images);
        ASSERT_NE(holds, -1) << "after kill " << i << " the file holds neither profile";
        std::string backup = Contents(file.string() + ".bak");
        ASSERT_TRUE(backup == "missing" || Holds(backup, images) != -1) << "after kill " << i;
        ++held[holds];
    }
    auto elapsed = duration_cast<milliseconds>(steady_clock::now() - start);
    std::size_t leftovers = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        leftovers += entry.path().filename().string().find(".tmp-") != std::string::npos;
    }
    std::printf("%d kills, one save %lld us, file held the first profile %d times and the second %d; %lld ms\n",
                Kills, static_cast<long long>(save.count()), held[0], held[1], static_cast<long long>(elapsed.count()));
    EXPECT_LE(leftovers, 1u) << "each start clears what earlier kills left; only the last kill's may remain";
    EXPECT_GT(held[0], 0);
    EXPECT_GT(held[1], 0);
}

}  // namespace
}  // namespace hd
