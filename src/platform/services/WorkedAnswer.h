// An answer worked out on another thread and delivered on the main thread, in call order, by the
// completion queue: the providers' worker threads fill the slot, the queue waits for it.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

#include "platform/services/CompletionQueue.h"

namespace hd {

template <class Result>
struct AnswerSlot {
    explicit AnswerSlot(Result failed) : Value(std::move(failed)) {}
    void Finish() { Ready.store(true, std::memory_order_release); }

    // Stays the failure it was built with when the work never ran.
    Result Value;
    std::atomic<bool> Ready{false};
};

// Posts `done` with the slot's value, held back until the worker has finished the slot.
template <class Result>
std::shared_ptr<AnswerSlot<Result>> PostWorked(CompletionQueue& queue, double latency, Result failed,
                                               std::function<void(Result)> done) {
    auto slot = std::make_shared<AnswerSlot<Result>>(std::move(failed));
    queue.Post(
        latency,
        [slot, done = std::move(done)] {
            if (done) done(std::move(slot->Value));
        },
        [slot] { return slot->Ready.load(std::memory_order_acquire); });
    return slot;
}

}  // namespace hd
