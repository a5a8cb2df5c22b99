/*
 * Runs the server binary as a child process and learns its port from the log it writes. Start asks
 * for port 0 at first, polls the log for the listening line and keeps the number found there, so a
 * Start after Kill asks for the same port.
 */
#include "ServicesProcess.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>

namespace hd::server::testing {
namespace {

constexpr auto StartTimeout = std::chrono::seconds(20);
constexpr auto StopTimeout = std::chrono::seconds(10);
constexpr auto PollInterval = std::chrono::milliseconds(10);

}  // namespace

ServicesProcess::ServicesProcess(const std::string& connectionString, std::vector<std::string> extraArgs)
    : connectionString_(connectionString), extraArgs_(std::move(extraArgs)) {
    char name[] = "/tmp/hd-services-log-XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) throw std::runtime_error("mkstemp failed");
    close(fd);
    logPath_ = name;
    Start();
}

ServicesProcess::~ServicesProcess() {
    // The child goes first, while its log file still exists.
    process_.reset();
    std::error_code ignored;
    std::filesystem::remove(logPath_, ignored);
}

std::string ServicesProcess::Log() const {
    std::ifstream in(logPath_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void ServicesProcess::Start() {
    // The log is appended to across restarts; searching from its present end keeps an earlier
    // run's listening line from being taken for this one.
    size_t logStart = Log().size();
    std::vector<std::string> argv = {HD_SERVICES_BINARY, "--database", connectionString_, "--port",
                                     std::to_string(port_)};
    argv.insert(argv.end(), extraArgs_.begin(), extraArgs_.end());
    process_ = std::make_unique<Subprocess>(argv, logPath_);
    static constexpr std::string_view Listening = "services: listening on ";
    auto deadline = std::chrono::steady_clock::now() + StartTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        std::string log = Log().substr(logStart);
        if (size_t at = log.find(Listening); at != std::string::npos) {
            // The search starts behind the prefix, which has a colon itself. A line ending in
            // ":40123" gives 40123; the newline is required because a half-written line could end
            // at ":401".
            size_t colon = log.find(':', at + Listening.size());
            size_t end = log.find('\n', colon);
            if (colon != std::string::npos && end != std::string::npos) {
                port_ = std::stoi(log.substr(colon + 1, end - colon - 1));
                return;
            }
        }
        // A wait of zero only polls, so a server that dies early fails the start at once instead
        // of after the full timeout.
        if (process_->Wait(std::chrono::milliseconds(0))) throw std::runtime_error("the server exited: " + log);
        std::this_thread::sleep_for(PollInterval);
    }
    throw std::runtime_error("the server did not start: " + Log());
}

void ServicesProcess::Kill(int signal) {
    process_->Signal(signal);
    if (!process_->Wait(StopTimeout)) throw std::runtime_error("the server did not stop");
    process_.reset();
}

}  // namespace hd::server::testing
