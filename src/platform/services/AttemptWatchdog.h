// Ends a blocking exchange that outlives its deadline or is no longer wanted: the desktop's HTTP
// client bounds each read, not a whole answer, so a server that drips a byte at a time would hold
// it for ever.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace hd {

class AttemptWatchdog {
public:
    using Clock = std::chrono::steady_clock;

    // `bite` runs on the watchdog's own thread, so it must be safe to call while the exchange runs;
    // `cancelled` is asked now and then while armed, and a true bites at once.
    AttemptWatchdog(std::function<void()> bite, std::function<bool()> cancelled);
    ~AttemptWatchdog();
    AttemptWatchdog(const AttemptWatchdog&) = delete;
    AttemptWatchdog& operator=(const AttemptWatchdog&) = delete;

    // Bites at `deadline` unless disarmed first.
    void Arm(Clock::time_point deadline);
    // Also waits out a bite under way, so that none reaches the next exchange.
    void Disarm();

private:
    void Run();
    void Bite(std::unique_lock<std::mutex>& lock);

    std::function<void()> bite_;
    std::function<bool()> cancelled_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Clock::time_point> deadline_;
    bool biting_ = false;
    bool leaving_ = false;
    // Last, so that it starts once everything it uses is built.
    std::thread thread_;
};

}  // namespace hd
