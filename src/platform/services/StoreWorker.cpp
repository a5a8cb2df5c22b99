// Requests are retried while another connection holds the file, each for a bounded time; once
// stopping, what is left gets one try each, so that closing the game never waits on a lock.
#include "platform/services/StoreWorker.h"

#include <chrono>
#include <thread>

namespace hd {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto RetryPause = std::chrono::milliseconds(100);

std::atomic<int64_t> testDelayMs{0};

}  // namespace

void StoreWorker::SlowDownForTests(std::chrono::milliseconds extra) {
    testDelayMs.store(extra.count());
}

StoreWorker::StoreWorker(std::string path) : store_(std::move(path)) {}

void StoreWorker::Queue(Job job) {
    thread_.Queue({[this, work = std::move(job.Work)] { RunToEnd(work); }, std::move(job.Done)});
}

void StoreWorker::RunToEnd(const std::function<void(LocalStore&)>& work) {
    if (int64_t delay = testDelayMs.load(); delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    // A lock held this long is taken for a failure, so that the request is answered.
    const auto giveUp = Clock::now() + RequestLimit;
    for (;;) {
        store_.TakeBusy();
        if (work) work(store_);
        broken_.store(store_.Broken(), std::memory_order_release);
        if (!store_.TakeBusy()) break;
        if (Clock::now() >= giveUp || !thread_.Pause(RetryPause)) {
            store_.LogStillLocked();
            break;
        }
    }
}

}  // namespace hd
