// A token bucket per caller: Burst requests at once, then RatePerSecond on average.
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace hd::server {

class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;

    RateLimiter(double ratePerSecond, double burst);
    // True when the caller (a token's hash, or an address before sign-in) may go ahead now.
    bool Allow(const std::string& caller, Clock::time_point now = Clock::now());

private:
    struct Bucket {
        double Tokens;
        Clock::time_point Filled;
    };
    // Buckets that filled up again hold nothing worth keeping; they go once the table grows this big.
    static constexpr size_t PruneAbove = 100000;
    void Prune(Clock::time_point now);

    double rate_;
    double burst_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace hd::server
