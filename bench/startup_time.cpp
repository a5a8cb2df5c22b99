// Start-up of the real binary: from the moment it is launched to its first presented frame (seen by
// the first-frame probe loaded into it) and to its exit, over several runs, optionally on one core.
//   startup_time [--runs N] [--core C] [--fresh DIR] -- PROGRAM ARGS...
// With --fresh DIR, DIR is emptied before every run, so that each run is a first start.
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#ifndef HD_FIRST_FRAME_PROBE
#error "HD_FIRST_FRAME_PROBE names the probe library"
#endif

namespace {

constexpr double NsPerMs = 1e6;

// The probe's time has the launch time subtracted from it, so both must come from this clock and
// be in nanoseconds. Being monotonic, it does not jump when the system's date is set.
int64_t Now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

struct Options {
    int Runs = 10;
    int Core = -1;
    std::string Fresh;
    std::vector<char*> Command;
};

// Everything after "--" belongs to the program, even words that look like options here. Each
// option before it needs a value.
bool Parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--") {
            o.Command.assign(argv + i + 1, argv + argc);
            break;
        }
        if (i + 1 >= argc) return false;
        if (a == "--runs") o.Runs = std::atoi(argv[++i]);
        else if (a == "--core") o.Core = std::atoi(argv[++i]);
        else if (a == "--fresh") o.Fresh = argv[++i];
        else return false;
    }
    return o.Runs > 0 && !o.Command.empty();
}

// The -1 values mean not seen: no frame arrived, or the program did not exit normally.
struct Run {
    double FirstFrameMs = -1, ExitMs = -1;
    int Status = -1;
};

[[noreturn]] void StartChild(const Options& o, int probeFd) {
    if (o.Core >= 0) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(o.Core, &one);
        // The core set here is kept through execv, so the measured program inherits it.
        sched_setaffinity(0, sizeof one, &one);
    }
    // Set in the child only, so the benchmark's own environment stays as it was.
    setenv("LD_PRELOAD", HD_FIRST_FRAME_PROBE, 1);
    setenv("HD_FIRST_FRAME_FD", std::to_string(probeFd).c_str(), 1);
    std::vector<char*> argv = o.Command;
    argv.push_back(nullptr);
    // execv does not search PATH, so PROGRAM must be given with its path.
    execv(argv[0], argv.data());
    std::perror("startup_time: cannot run the program");
    // Leaves without running the exit handlers or flushing the buffers copied from the parent. The
    // status 127 makes main stop.
    _exit(127);
}

Run RunOnce(const Options& o) {
    if (!o.Fresh.empty()) {
        std::filesystem::remove_all(o.Fresh);
        std::filesystem::create_directories(o.Fresh);
    }
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {};
    // Taken before the fork, so creating the process and loading the program count as start-up.
    int64_t launched = Now();
    pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        StartChild(o, pipeFds[1]);
    }
    // With the parent's writing end still open, the read below would wait for ever when the
    // program exits without a frame.
    close(pipeFds[1]);
    Run run;
    int64_t firstFrame = 0;
    // Waits for the first frame or for the pipe's end; anything but a full value leaves
    // FirstFrameMs at -1.
    if (read(pipeFds[0], &firstFrame, sizeof firstFrame) == sizeof firstFrame)
        run.FirstFrameMs = static_cast<double>(firstFrame - launched) / NsPerMs;
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    run.ExitMs = static_cast<double>(Now() - launched) / NsPerMs;
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

void Report(const char* what, std::vector<double> ms) {
    // Needs at least one value, which Parse ensures by refusing zero runs. Ten runs take the sixth
    // as the median.
    std::sort(ms.begin(), ms.end());
    std::printf("%-20s min %6.1f  median %6.1f  max %6.1f ms\n", what, ms.front(), ms[ms.size() / 2], ms.back());
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!Parse(argc, argv, o)) {
        std::fputs("usage: startup_time [--runs N] [--core C] [--fresh DIR] -- PROGRAM ARGS...\n", stderr);
        return 2;
    }
    std::vector<double> first, exits;
    for (int i = 0; i < o.Runs; ++i) {
        Run r = RunOnce(o);
        // One failed run ends the benchmark, so the figures never mix in a broken start.
        if (r.Status != 0 || r.FirstFrameMs < 0) {
            std::fprintf(stderr, "startup_time: run %d: exit status %d, %s\n", i + 1, r.Status,
                         r.FirstFrameMs < 0 ? "no frame presented" : "a frame presented");
            return 1;
        }
        first.push_back(r.FirstFrameMs);
        exits.push_back(r.ExitMs);
    }
    std::printf("%d runs%s\n", o.Runs, o.Core >= 0 ? (" on core " + std::to_string(o.Core)).c_str() : "");
    Report("launch to 1st frame", first);
    Report("launch to exit", exits);
    return 0;
}
