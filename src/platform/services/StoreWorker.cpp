// Requests are retried while another connection holds the file, each for a bounded time; once
// stopping, what is left gets one try each, so that closing the game never waits on a lock.
#include "platform/services/StoreWorker.h"

#include <chrono>

namespace hd {
namespace {

using Clock = std::chrono::steady_clock;
// A lock held this long is taken for a failure, so that the request is answered.
constexpr auto RetryTime = std::chrono::seconds(5);
constexpr auto RetryPause = std::chrono::milliseconds(100);

}  // namespace

StoreWorker::StoreWorker(std::string path) : store_(std::move(path)) {}

void StoreWorker::Queue(Job job) {
    thread_.Queue({[this, work = std::move(job.Work)] { RunToEnd(work); }, std::move(job.Done)});
}

void StoreWorker::RunToEnd(const std::function<void(LocalStore&)>& work) {
    const auto giveUp = Clock::now() + RetryTime;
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
