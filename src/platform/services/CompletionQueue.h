// Deferred completions of game-services requests, delivered in call order once due by the game clock.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>

#include "platform/scene/World.h"

namespace hd {

class CompletionQueue : public FrameSystem {
public:
    // Due at the game clock of this call plus `latency`.
    void Post(double latency, std::function<void()> completion);
    // As above, and held back until `ready` answers true: for answers worked out on another thread.
    void Post(double latency, std::function<void()> completion, std::function<bool()> ready);
    std::size_t Pending() const { return entries_.size(); }
    // Delivers what is queued now, due or not, waiting for answers still being worked out;
    // completions they queue stay pending.
    void DeliverAll();
    // Stops at the first completion not yet due, so later calls never overtake earlier ones.
    void AfterSequences() override;

private:
    struct Entry {
        double due;
        std::function<void()> completion;
        std::function<bool()> ready;
        bool Ready() const { return !ready || ready(); }
    };
    // Delivers at most `count` entries from the front while `due` says so.
    template <class DuePredicate>
    void Deliver(std::size_t count, DuePredicate due);

    std::deque<Entry> entries_;
};

}  // namespace hd
