/*
 * A background thread sleeps until armed, then bites once the deadline passes or the cancel check
 * returns true. One mutex guards the deadline and flags, and one condition variable signals
 * changes both ways.
 */
#include "platform/services/AttemptWatchdog.h"

#include <algorithm>

namespace hd {
namespace {
// How soon a cancellation is noticed while an exchange runs.
constexpr auto CancelPoll = std::chrono::milliseconds(20);
}  // namespace

AttemptWatchdog::AttemptWatchdog(std::function<void()> bite, std::function<bool()> cancelled)
    : bite_(std::move(bite)), cancelled_(std::move(cancelled)), thread_([this] { Run(); }) {}

AttemptWatchdog::~AttemptWatchdog() {
    {
        // Without the lock, Run could miss the notify between its test and its wait, and the join
        // would hang.
        std::lock_guard lock(mutex_);
        leaving_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void AttemptWatchdog::Arm(Clock::time_point deadline) {
    {
        std::lock_guard lock(mutex_);
        deadline_ = deadline;
    }
    wake_.notify_all();
}

void AttemptWatchdog::Disarm() {
    std::unique_lock lock(mutex_);
    deadline_.reset();
    // Waiting releases the mutex, which Bite needs to clear the flag.
    wake_.wait(lock, [this] { return !biting_; });
}

void AttemptWatchdog::Bite(std::unique_lock<std::mutex>& lock) {
    // Cleared first, so one arming bites at most once.
    deadline_.reset();
    biting_ = true;
    // Outside the lock: the exchange it ends disarms meanwhile, and waits for this.
    lock.unlock();
    bite_();
    lock.lock();
    biting_ = false;
    wake_.notify_all();
}

void AttemptWatchdog::Run() {
    std::unique_lock lock(mutex_);
    while (!leaving_) {
        if (!deadline_) {
            wake_.wait(lock);
        } else if (Clock::now() >= *deadline_ || cancelled_()) {
            Bite(lock);
        } else {
            // With 5 ms left this sleeps 5 ms; with 3 s left, 20 ms.
            wake_.wait_until(lock, std::min(*deadline_, Clock::now() + CancelPoll));
        }
    }
}

}  // namespace hd
