// Request sequences written once for a blocking transport and for one that answers later: a
// coroutine awaits each step, which resumes it at once when the step finished inside the call.
#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

namespace hd {

// Out of the line of the coroutine that resumes: the browser toolchain's compiler would make a
// resume inside it a tail call, which its WebAssembly cannot make.
[[gnu::noinline]] inline void ResumeCoroutine(std::coroutine_handle<> handle) {
    handle.resume();
}

// A lazy coroutine with a result: it starts when awaited and resumes its awaiter when done. No
// symmetric transfer, which the browser's WebAssembly would need tail calls for: a sequence that
// ends inside the start goes straight on instead, and one that ends later resumes its awaiter.
template <class T>
class [[nodiscard]] Async {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct ResumeAwaiter {
        bool await_ready() const noexcept { return false; }
        // Touches nothing after the resume: the awaiter may free this coroutine there.
        void await_suspend(Handle done) const noexcept {
            promise_type& promise = done.promise();
            if (promise.awaiterWaits) {
                ResumeCoroutine(promise.awaiter);
            } else {
                promise.finished = true;
            }
        }
        void await_resume() const noexcept {}
    };

    struct promise_type {
        std::optional<T> result;
        std::coroutine_handle<> awaiter;
        bool awaiterWaits = false;
        bool finished = false;
        Async get_return_object() { return Async(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        ResumeAwaiter final_suspend() noexcept { return {}; }
        void return_value(T value) { result = std::move(value); }
        void unhandled_exception() noexcept { std::terminate(); }
    };

    Async(Async&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Async& operator=(Async&&) = delete;
    Async(const Async&) = delete;
    Async& operator=(const Async&) = delete;
    ~Async() {
        if (handle_) handle_.destroy();
    }

    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<> awaiter) {
        promise_type& promise = handle_.promise();
        promise.awaiter = awaiter;
        ResumeCoroutine(handle_);
        if (promise.finished) return false;
        promise.awaiterWaits = true;
        return true;
    }
    T await_resume() { return std::move(*handle_.promise().result); }

private:
    explicit Async(Handle handle) : handle_(handle) {}
    Handle handle_;
};

// Awaits a step that takes a completion callback and calls it once, inside the call or later.
template <class T>
class CalledBack {
public:
    using Start = std::function<void(std::function<void(T)> done)>;
    explicit CalledBack(Start start) : start_(std::move(start)) {}

    bool await_ready() const noexcept { return false; }
    // False (go straight on) when the step answered inside the call.
    bool await_suspend(std::coroutine_handle<> waiting) {
        waiting_ = waiting;
        start_([this](T value) {
            result_ = std::move(value);
            if (suspended_) ResumeCoroutine(waiting_);
        });
        suspended_ = !result_;
        return suspended_;
    }
    T await_resume() { return std::move(*result_); }

private:
    Start start_;
    std::coroutine_handle<> waiting_;
    std::optional<T> result_;
    bool suspended_ = false;
};

// An eager coroutine that frees itself at its end: the root of a sequence nobody awaits.
struct Detached {
    struct promise_type {
        Detached get_return_object() noexcept { return {}; }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_never final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { std::terminate(); }
    };
};

}  // namespace hd
