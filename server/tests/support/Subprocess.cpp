/*
 * Forks and executes a program with its output going to a file, then polls for its end. pid_ is
 * positive while the child is unreaped and -1 once Wait has collected it; from then on Signal,
 * Wait and the destructor leave it alone, since the system may reuse the number. When Run times
 * out, its exception destroys the local Subprocess, which kills the child.
 */
#include "Subprocess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

namespace hd::server::testing {
namespace {

constexpr auto PollInterval = std::chrono::milliseconds(10);
constexpr auto ReapAfterKill = std::chrono::seconds(5);
constexpr int ExecFailed = 127;
constexpr int SignalBase = 128;

}  // namespace

Subprocess::Subprocess(const std::vector<std::string>& argv, const std::string& outputPath) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // The descriptor itself closes on exec, while the copies made by dup2 stay open.
    int out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (out < 0) throw std::runtime_error("cannot open " + outputPath);
    pid_ = fork();
    if (pid_ == 0) {
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
        int null = open("/dev/null", O_RDONLY);
        dup2(null, STDIN_FILENO);
        // A test that dies must not leave its server behind.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        execv(args[0], args.data());
        // Reached only if execv failed; _exit skips the exit handlers and buffers inherited from
        // the parent.
        _exit(ExecFailed);
    }
    close(out);
    if (pid_ < 0) throw std::runtime_error("fork failed");
}

Subprocess::~Subprocess() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        Wait(ReapAfterKill);
    }
}

void Subprocess::Signal(int signal) {
    if (pid_ > 0) kill(pid_, signal);
}

std::optional<int> Subprocess::Wait(std::chrono::milliseconds atMost) {
    if (pid_ <= 0) return std::nullopt;
    auto deadline = std::chrono::steady_clock::now() + atMost;
    for (;;) {
        int status = 0;
        pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            pid_ = -1;
            // A child ended by SIGKILL, signal 9, reports 137.
            return WIFEXITED(status) ? WEXITSTATUS(status) : SignalBase + WTERMSIG(status);
        }
        // Checked after waitpid, so even a zero timeout looks once.
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(PollInterval);
    }
}

int Subprocess::Run(const std::vector<std::string>& argv, const std::string& outputPath,
                    std::chrono::milliseconds atMost) {
    Subprocess child(argv, outputPath);
    if (auto status = child.Wait(atMost)) return *status;
    throw std::runtime_error("'" + argv[0] + "' did not finish in time");
}

}  // namespace hd::server::testing
