// A child process with its output in a file; killed and reaped when dropped.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace hd::server::testing {

class Subprocess {
public:
    // Starts argv[0] (a path) with stdout and stderr appended to outputPath.
    Subprocess(const std::vector<std::string>& argv, const std::string& outputPath);
    ~Subprocess();
    Subprocess(const Subprocess&) = delete;
    Subprocess& operator=(const Subprocess&) = delete;

    pid_t Pid() const { return pid_; }
    void Signal(int signal);
    // The exit status (or 128 + signal), or nothing when it is still running at the deadline.
    std::optional<int> Wait(std::chrono::milliseconds atMost);

    // Runs a command to its end (bounded by atMost, then killed); its exit status.
    static int Run(const std::vector<std::string>& argv, const std::string& outputPath,
                   std::chrono::milliseconds atMost);

private:
    pid_t pid_ = -1;
};

}  // namespace hd::server::testing
