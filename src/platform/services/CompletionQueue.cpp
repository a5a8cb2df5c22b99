// Completions run outside the request call, each at most once, in the order of the calls.
#include "platform/services/CompletionQueue.h"

#include <algorithm>
#include <thread>

#include "platform/time/Clock.h"
#include "platform/trace/Log.h"

namespace hd {
namespace {
constexpr auto ReadyPoll = std::chrono::microseconds(250);
#ifdef __EMSCRIPTEN__
constexpr bool CanWait = false;
#else
constexpr bool CanWait = true;
#endif
}  // namespace

void CompletionQueue::Post(double latency, std::function<void()> completion) {
    entries_.push_back({Clock::Now() + latency, std::move(completion), {}});
}

void CompletionQueue::Post(double latency, std::function<void()> completion, Worked worked) {
    entries_.push_back({Clock::Now() + latency, std::move(completion), std::move(worked)});
}

void CompletionQueue::BoundWaits(std::optional<WallClock::time_point> until, std::function<bool()> stop) {
    waitsUntil_ = until;
    stop_ = std::move(stop);
}

void CompletionQueue::RunFront(bool answered) {
    Entry front = std::move(entries_.front());
    entries_.pop_front();
    std::function<void()>& run = answered ? front.completion : front.worked.Failed;
    if (run) run();
}

// The count is taken before delivering: what a completion queues waits for a later frame.
void CompletionQueue::DeliverAll() {
    for (std::size_t count = entries_.size(); count > 0 && !entries_.empty(); --count) {
        while (!entries_.front().Ready()) std::this_thread::sleep_for(ReadyPoll);
        RunFront(true);
    }
}

CompletionQueue::Wait CompletionQueue::WaitFor(const Entry& entry) const {
    WallClock::time_point giveUp = WallClock::now() + entry.worked.Limit;
    if (waitsUntil_) giveUp = std::min(giveUp, *waitsUntil_);
    for (;;) {
        if (entry.Ready()) return Wait::Ready;
        if (stop_ && stop_()) return Wait::Cut;
        if (WallClock::now() >= giveUp) return Wait::RanOut;
        std::this_thread::sleep_for(ReadyPoll);
    }
}

void CompletionQueue::AfterSequences() {
    const double now = Clock::Now();
    const bool wait = CanWait && waitForDue_;
    for (std::size_t count = entries_.size(); count > 0 && !entries_.empty() && now >= entries_.front().due; --count) {
        Wait outcome = entries_.front().Ready() ? Wait::Ready : wait ? WaitFor(entries_.front()) : Wait::Cut;
        // Not waited for: it and everything after it go in a later frame.
        if (outcome == Wait::Cut) return;
        // The late answer, when it comes, lands in its slot and is never read.
        if (outcome == Wait::RanOut)
            Log::Error("services: an answer was not ready when due, after the longest wait; the request fails");
        RunFront(outcome == Wait::Ready);
    }
}

}  // namespace hd
