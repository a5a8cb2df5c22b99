#include "platform/services/JobThread.h"

#include "platform/trace/Log.h"

namespace hd {

#ifdef __EMSCRIPTEN__
// The browser build has one thread (a phone opening a plain address gets no cross-origin
// isolation), and the page is its files' only user: a job is done as it is queued; its answer is
// still delivered later, through the completion queue.
JobThread::JobThread(AtStop atStop, std::string what) : atStop_(atStop), what_(std::move(what)) {}

JobThread::~JobThread() = default;

void JobThread::Queue(Job job) {
    if (job.Work) job.Work();
    if (job.Done) job.Done();
}

bool JobThread::Pause(std::chrono::milliseconds) { return false; }
#else
JobThread::JobThread(AtStop atStop, std::string what)
    : atStop_(atStop), what_(std::move(what)), thread_([this] { Run(); }) {}

JobThread::~JobThread() {
    {
        std::lock_guard lock(mutex_);
        stopping_.store(true, std::memory_order_release);
    }
    wake_.notify_all();
    thread_.join();
}

void JobThread::Queue(Job job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_all();
}

bool JobThread::Pause(std::chrono::milliseconds pause) {
    std::unique_lock lock(mutex_);
    return !wake_.wait_for(lock, pause, [this] { return Stopping(); });
}

#endif

void JobThread::Run() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return Stopping() || !jobs_.empty(); });
            if (jobs_.empty()) return;
            if (Stopping() && atStop_ == AtStop::DropLeft) {
                Log::Error(what_ + ": " + std::to_string(jobs_.size()) + " still queued at the quit, dropped");
                return;
            }
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        if (job.Work) job.Work();
        if (job.Done) job.Done();
    }
}

}  // namespace hd
