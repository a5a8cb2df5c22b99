// Deferred completions of game-services requests, delivered in call order once due by the game clock.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>

#include "platform/scene/World.h"

namespace hd {

class CompletionQueue : public FrameSystem {
public:
    using WallClock = std::chrono::steady_clock;

    // A completion whose answer is worked out on another thread: held back until `Ready`, and
    // replaced by `Failed` when a wait for it runs out after `Limit`.
    struct Worked {
        std::function<bool()> Ready;
        std::function<void()> Failed;
        std::chrono::milliseconds Limit{0};
    };

    // Due at the game clock of this call plus `latency`.
    void Post(double latency, std::function<void()> completion);
    void Post(double latency, std::function<void()> completion, Worked worked);
    std::size_t Pending() const { return entries_.size(); }

    // With fixed frames an answer must arrive exactly when due, whatever the worker's pace: the
    // frame it is due in waits for it. Otherwise (real time) it arrives in the first frame after it
    // is ready. One thread (the browser) never waits: nothing could finish the answer meanwhile.
    void WaitForDueAnswers(bool wait) { waitForDue_ = wait; }
    // Every wait ends by `until` (the quit's time left), and as soon as `stop` says so: the frame
    // then ends with the answer still pending.
    void BoundWaits(std::optional<WallClock::time_point> until, std::function<bool()> stop);

    // Delivers what is queued now, due or not, waiting for answers still being worked out;
    // completions they queue stay pending.
    void DeliverAll();
    // Stops at the first completion not yet due, so later calls never overtake earlier ones.
    void AfterSequences() override;

private:
    struct Entry {
        double due;
        std::function<void()> completion;
        Worked worked;
        bool Ready() const { return !worked.Ready || worked.Ready(); }
    };
    enum class Wait { Ready, RanOut, Cut };
    Wait WaitFor(const Entry& entry) const;
    // Takes the front entry off and runs its completion, or its failure for an answer given up.
    void RunFront(bool answered);

    std::deque<Entry> entries_;
    bool waitForDue_ = false;
    std::optional<WallClock::time_point> waitsUntil_;
    std::function<bool()> stop_;
};

}  // namespace hd
