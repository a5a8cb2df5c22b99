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

#ifdef __EMSCRIPTEN__
// The browser build has one thread (a phone opening a plain address gets no cross-origin isolation),
// and the page is the file's only user: the work is done as it is queued, its answer still delivered
// later through the completion queue.
StoreWorker::StoreWorker(std::string path) : store_(std::move(path)) {}

StoreWorker::~StoreWorker() = default;

void StoreWorker::Queue(Job job) { RunToEnd(job); }
#else
StoreWorker::StoreWorker(std::string path) : store_(std::move(path)), thread_([this] { Run(); }) {}

StoreWorker::~StoreWorker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void StoreWorker::Queue(Job job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_all();
}

#endif

void StoreWorker::Run() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        RunToEnd(job);
    }
}

void StoreWorker::RunToEnd(Job& job) {
    const auto giveUp = Clock::now() + RetryTime;
    for (;;) {
        store_.TakeBusy();
        if (job.Work) job.Work(store_);
        broken_.store(store_.Broken(), std::memory_order_release);
        if (!store_.TakeBusy()) break;
        std::unique_lock lock(mutex_);
        if (Clock::now() >= giveUp || wake_.wait_for(lock, RetryPause, [this] { return stopping_; })) {
            store_.LogStillLocked();
            break;
        }
    }
    if (job.Done) job.Done();
}

}  // namespace hd
