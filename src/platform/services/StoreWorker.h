// The local store's own thread: it owns the connection and does the store's work in the order the
// requests came, so that a slow or locked database file never holds up a frame.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string>

#include "platform/services/JobThread.h"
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

    // A request is given up on a lock held this long elsewhere.
    static constexpr std::chrono::seconds RequestLimit{5};
    // The longest an answer can take: the lock waited out, then its last try.
    static constexpr std::chrono::seconds AnswerLimit = RequestLimit + std::chrono::seconds(1);

    explicit StoreWorker(std::string path);
    StoreWorker(const StoreWorker&) = delete;
    StoreWorker& operator=(const StoreWorker&) = delete;

    void Queue(Job job);
    bool Broken() const { return broken_.load(std::memory_order_acquire); }
    // For tests of a slow disk: every request of every store takes this much longer.
    static void SlowDownForTests(std::chrono::milliseconds extra);

private:
    // Runs `work` until the store is not busy or the retry time is over.
    void RunToEnd(const std::function<void(LocalStore&)>& work);

    LocalStore store_;
    std::atomic<bool> broken_{false};
    // Last: its thread stops, each job left having had one more try, before the store goes.
    JobThread thread_;
};

}  // namespace hd
