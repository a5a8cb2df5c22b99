// A fixed number of PostgreSQL connections shared by the request threads.
#pragma once

#include <pqxx/pqxx>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace hd::server {

// No connection could be had in time: the database is down or every connection is busy.
class DatabaseUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ConnectionPool {
public:
    // prepare runs on every new connection (statements it declares live as long as the connection).
    ConnectionPool(std::string connectionString, int size, std::function<void(pqxx::connection&)> prepare);

    // Runs work on a connection inside one attempt budget. A connection that breaks is dropped and the
    // work runs again on a fresh one (it was rolled back); a commit whose outcome is unknown is not retried.
    template <typename Work>
    auto Run(Work&& work) -> decltype(work(std::declval<pqxx::connection&>())) {
        auto deadline = std::chrono::steady_clock::now() + AttemptBudget;
        for (int attempt = 1;; ++attempt) {
            std::unique_ptr<pqxx::connection> conn;
            try {
                conn = Acquire(deadline);
                auto result = work(*conn);
                Release(std::move(conn));
                return result;
            } catch (const pqxx::in_doubt_error&) {
                Drop(std::move(conn));
                throw;
            } catch (const pqxx::broken_connection&) {
                Drop(std::move(conn));
                GiveUpAfter(attempt, deadline, "the database connection broke");
            } catch (const pqxx::sql_error& e) {
                if (!IsConnectionLoss(e)) {
                    Release(std::move(conn));
                    throw;
                }
                Drop(std::move(conn));
                GiveUpAfter(attempt, deadline, "the database is shutting down or starting up");
            } catch (...) {
                if (conn) Release(std::move(conn));
                throw;
            }
            Backoff(attempt, deadline);
        }
    }

private:
    static constexpr std::chrono::milliseconds AttemptBudget{8000};
    static constexpr int MaxAttempts = 20;

    static bool IsConnectionLoss(const pqxx::sql_error& e);
    std::unique_ptr<pqxx::connection> Acquire(std::chrono::steady_clock::time_point deadline);
    void Release(std::unique_ptr<pqxx::connection> conn);
    // Closes a connection that was taken (if any) and forgets it.
    void Drop(std::unique_ptr<pqxx::connection> conn);
    // Throws DatabaseUnavailable once the attempts or the time are used up.
    static void GiveUpAfter(int attempt, std::chrono::steady_clock::time_point deadline, const char* why);
    static void Backoff(int attempt, std::chrono::steady_clock::time_point deadline);

    std::string connectionString_;
    int size_;
    std::function<void(pqxx::connection&)> prepare_;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<std::unique_ptr<pqxx::connection>> idle_;
    int open_ = 0;  // Idle ones and those taken.
};

}  // namespace hd::server
