/*
 * Lends out database connections up to a fixed number, opening them on demand and reusing idle
 * ones. Run takes one with Acquire, returns it through Release or discards a broken one through
 * Drop, and passes GiveUpAfter and Backoff before trying again. The idle list and the open count
 * are shared between threads under one mutex.
 */
#include "ConnectionPool.h"

#include <algorithm>
#include <thread>

namespace hd::server {
namespace {

constexpr std::chrono::milliseconds FirstBackoff{50};
constexpr std::chrono::milliseconds LongestBackoff{500};

}  // namespace

ConnectionPool::ConnectionPool(std::string connectionString, int size, std::function<void(pqxx::connection&)> prepare)
    : connectionString_(std::move(connectionString)), size_(size), prepare_(std::move(prepare)) {}

bool ConnectionPool::IsConnectionLoss(const pqxx::sql_error& e) {
    // Class 08 is a connection exception, 57P01..57P03 an administrator's shutdown or a start-up in progress.
    const std::string& state = e.sqlstate();
    return state.starts_with("08") || state.starts_with("57P");
}

std::unique_ptr<pqxx::connection> ConnectionPool::Acquire(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (!idle_.empty()) {
            auto conn = std::move(idle_.back());
            idle_.pop_back();
            if (conn->is_open()) return conn;
            --open_;
            continue;
        }
        if (open_ < size_) break;
        if (freed_.wait_until(lock, deadline) == std::cv_status::timeout) {
            throw DatabaseUnavailable("every database connection is busy");
        }
    }
    // Counting the slot before unlocking keeps other threads from exceeding size_ while this one
    // connects without the lock; a failure gives it back.
    ++open_;
    lock.unlock();
    try {
        auto conn = std::make_unique<pqxx::connection>(connectionString_);
        prepare_(*conn);
        return conn;
    } catch (...) {
        lock.lock();
        --open_;
        freed_.notify_one();
        throw;
    }
}

void ConnectionPool::Release(std::unique_ptr<pqxx::connection> conn) {
    std::lock_guard lock(mutex_);
    if (conn->is_open()) {
        idle_.push_back(std::move(conn));
    } else {
        --open_;
    }
    freed_.notify_one();
}

void ConnectionPool::Drop(std::unique_ptr<pqxx::connection> conn) {
    // Null when Acquire itself threw: it has already settled open_, and lowering it again would
    // let the pool outgrow size_.
    if (!conn) return;
    conn.reset();
    std::lock_guard lock(mutex_);
    --open_;
    freed_.notify_one();
}

void ConnectionPool::GiveUpAfter(int attempt, std::chrono::steady_clock::time_point deadline, const char* why) {
    if (attempt >= MaxAttempts || std::chrono::steady_clock::now() >= deadline) throw DatabaseUnavailable(why);
}

void ConnectionPool::Backoff(int attempt, std::chrono::steady_clock::time_point deadline) {
    // Attempt 1 waits 50 ms, attempt 3 waits 150 ms and attempts from 10 on wait 500 ms, cut short
    // at the deadline.
    auto wait = std::min(LongestBackoff, FirstBackoff * attempt);
    auto until = std::min(deadline, std::chrono::steady_clock::now() + wait);
    std::this_thread::sleep_until(until);
}

}  // namespace hd::server
