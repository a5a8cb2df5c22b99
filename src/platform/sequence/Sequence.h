// Timed sequences: coroutines that a component runs across frames on the game clock.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <vector>

#include "platform/scene/ObjectId.h"

namespace hd {

class Sequence {
public:
    struct promise_type {
        double wakeAt = 0;
        uint64_t suspendedFrame = 0;
        Sequence get_return_object() { return Sequence(Handle::from_promise(*this)); }
        // The first step runs inside the call that starts the sequence.
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { std::terminate(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Sequence() = default;
    Sequence(Sequence&& other) noexcept : handle_(other.handle_) { other.handle_ = {}; }
    Sequence& operator=(Sequence&& other) noexcept;
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
    ~Sequence();

    bool Done() const { return !handle_ || handle_.done(); }
    // Due once a later frame has come and the clock has reached the wake time.
    bool Due(double now, uint64_t frame) const;
    void Resume() { handle_.resume(); }

private:
    explicit Sequence(Handle h) : handle_(h) {}
    Handle handle_;
};

// co_await WaitSeconds{s}: resume at the first later frame whose clock is at least now + s.
struct WaitSeconds {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

// co_await NextFrame{}: resume in the next frame.
struct NextFrame : WaitSeconds {
    NextFrame() : WaitSeconds{0} {}
};

// Runs adopted sequences; a sequence ends when its owner object is destroyed.
class SequenceScheduler {
public:
    void Adopt(ObjectId owner, Sequence sequence);
    void ResumeDue(double now, uint64_t frame);
    // Frees the sequences of objects that are being destroyed or are gone.
    void DropOrphans();
    std::size_t Count() const { return entries_.size(); }

private:
    struct Entry {
        ObjectId owner;
        Sequence sequence;
    };
    std::vector<Entry> entries_;
};

}  // namespace hd
