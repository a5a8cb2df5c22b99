// A thread of its own that runs jobs one at a time in the order they came, for work that must not
// hold up a frame. Stopping, it either gives each job left one try, with no waits, so that closing
// the game still hands over its last saves but never waits out a retry, or drops them, for work
// whose one try may itself take long (a request to a server).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace hd {

class JobThread {
public:
    // Both run once on the thread, `Done` after `Work`.
    struct Job {
        std::function<void()> Work;
        std::function<void()> Done;
    };

    enum class AtStop { RunLeft, DropLeft };

    // `what` names the jobs in the line that says how many were dropped.
    explicit JobThread(AtStop atStop = AtStop::RunLeft, std::string what = "jobs");
    // Cuts the waits short, runs or drops what is queued and joins.
    ~JobThread();
    JobThread(const JobThread&) = delete;
    JobThread& operator=(const JobThread&) = delete;

    void Queue(Job job);
    // For a job: waits `pause`, or not at all once the thread is stopping; false when it is.
    bool Pause(std::chrono::milliseconds pause);
    bool Stopping() const { return stopping_.load(std::memory_order_acquire); }

private:
    void Run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    std::atomic<bool> stopping_{false};
    AtStop atStop_;
    std::string what_;
#ifndef __EMSCRIPTEN__
    // Last, so that it starts once everything it uses is built.
    std::thread thread_;
#endif
};

}  // namespace hd
