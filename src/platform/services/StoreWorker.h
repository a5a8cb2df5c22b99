// The local store's own thread: it owns the connection and does the store's work in the order the
// requests came, so that a slow or locked database file never holds up a frame.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/services/LocalStore.h"

namespace hd {

class StoreWorker {
public:
    // `Work` may run more than once while the file is locked elsewhere; `Done` runs once, after
    // the last try, on the worker thread.
    struct Job {
        std::function<void(LocalStore&)> Work;
        std::function<void()> Done;
    };

    explicit StoreWorker(std::string path);
    // Gives every queued job one more try, without waiting out a lock, and joins.
    ~StoreWorker();
    StoreWorker(const StoreWorker&) = delete;
    StoreWorker& operator=(const StoreWorker&) = delete;

    void Queue(Job job);
    bool Broken() const { return broken_.load(std::memory_order_acquire); }

private:
    void Run();
    // Runs `job` until the store is not busy or the retry time is over.
    void RunToEnd(Job& job);

    LocalStore store_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    std::atomic<bool> broken_{false};
#ifndef __EMSCRIPTEN__
    // Last, so that it starts once everything it uses is built.
    std::thread thread_;
#endif
};

}  // namespace hd
