// An answer worked out on another thread and delivered on the main thread, in call order, by the
// completion queue: the providers' worker threads fill the slot, the queue waits for it.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/services/CompletionQueue.h"
#include "platform/trace/Log.h"

namespace hd {

template <class Result>
struct AnswerSlot {
    explicit AnswerSlot(Result failed) : Value(std::move(failed)) {}
    void Finish() { Ready.store(true, std::memory_order_release); }

    // The worker's until Ready; stays the failure it was built with when the work never ran.
    Result Value;
    // Lines for the game's log, said on the main thread when the answer is delivered.
    std::vector<std::string> Reports;
    std::atomic<bool> Ready{false};
};

// Posts `done` with the slot's value, held back until the worker has finished the slot, or with
// `failed` when a wait for it runs out after `limit`: then the slot stays the worker's, untouched.
template <class Result>
std::shared_ptr<AnswerSlot<Result>> PostWorked(CompletionQueue& queue, double latency, Result failed,
                                               std::chrono::milliseconds limit, std::function<void(Result)> done) {
    auto slot = std::make_shared<AnswerSlot<Result>>(failed);
    queue.Post(
        latency,
        [slot, done] {
            for (const std::string& line : slot->Reports) Log::Error(line);
            if (done) done(std::move(slot->Value));
        },
        CompletionQueue::Worked{[slot] { return slot->Ready.load(std::memory_order_acquire); },
                                [failed = std::move(failed), done]() mutable {
                                    if (done) done(std::move(failed));
                                },
                                limit});
    return slot;
}

}  // namespace hd
