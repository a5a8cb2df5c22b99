// Completions run outside the request call, each at most once, in the order of the calls.
#include "platform/services/CompletionQueue.h"

#include <chrono>
#include <thread>

#include "platform/time/Clock.h"

namespace hd {
namespace {
constexpr auto ReadyPoll = std::chrono::milliseconds(1);
}

void CompletionQueue::Post(double latency, std::function<void()> completion) {
    entries_.push_back({Clock::Now() + latency, std::move(completion), nullptr});
}

void CompletionQueue::Post(double latency, std::function<void()> completion, std::function<bool()> ready) {
    entries_.push_back({Clock::Now() + latency, std::move(completion), std::move(ready)});
}

template <class DuePredicate>
void CompletionQueue::Deliver(std::size_t count, DuePredicate due) {
    // The count is taken before delivering: what a completion queues waits for a later frame.
    for (std::size_t i = 0; i < count && !entries_.empty() && due(entries_.front()); ++i) {
        std::function<void()> completion = std::move(entries_.front().completion);
        entries_.pop_front();
        if (completion) completion();
    }
}

void CompletionQueue::DeliverAll() {
    Deliver(entries_.size(), [](const Entry& e) {
        while (!e.Ready()) std::this_thread::sleep_for(ReadyPoll);
        return true;
    });
}

void CompletionQueue::AfterSequences() {
    double now = Clock::Now();
    Deliver(entries_.size(), [now](const Entry& e) { return now >= e.due && e.Ready(); });
}

}  // namespace hd
