/*
 * Limits how often each caller may proceed by keeping a mutex-guarded table of token buckets,
 * refilled from the elapsed time when a caller returns rather than by a timer.
 */
#include "RateLimiter.h"

#include <algorithm>

namespace hd::server {

RateLimiter::RateLimiter(double ratePerSecond, double burst) : rate_(ratePerSecond), burst_(burst) {}

bool RateLimiter::Allow(const std::string& caller, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    if (buckets_.size() > PruneAbove) Prune(now);
    auto [it, added] = buckets_.try_emplace(caller, Bucket{burst_, now});
    Bucket& b = it->second;
    if (!added) {
        double seconds = std::chrono::duration<double>(now - b.Filled).count();
        // With burst 10 and rate 2, a bucket left at 3 tokens and asked again after 2 seconds
        // holds min(10, 3 + 4) = 7. A time earlier than the last one adds nothing instead of
        // taking tokens away.
        b.Tokens = std::min(burst_, b.Tokens + std::max(0.0, seconds) * rate_);
        b.Filled = now;
    }
    // A refusal takes no token, and the fraction gathered so far stays for the next try.
    if (b.Tokens < 1) return false;
    b.Tokens -= 1;
    return true;
}

// Runs under the lock Allow already holds. Dropping a full bucket changes no answer, because a
// caller without one starts at the full burst.
void RateLimiter::Prune(Clock::time_point now) {
    std::erase_if(buckets_, [&](const auto& entry) {
        double seconds = std::chrono::duration<double>(now - entry.second.Filled).count();
        return entry.second.Tokens + seconds * rate_ >= burst_;
    });
}

}  // namespace hd::server
