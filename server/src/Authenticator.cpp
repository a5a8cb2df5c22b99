/*
 * Turns a well-formed token into its hash and the hash into a player, asking the store only when
 * the shared map has no answer.
 */
#include "Authenticator.h"

#include <algorithm>

#include "Secrets.h"

namespace hd::server {

std::optional<std::string> Authenticator::HashOf(const std::string& token) {
    bool wellFormed = token.size() == Secrets::TokenBytes * 2 &&
                      std::ranges::all_of(token, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
    if (!wellFormed) return std::nullopt;
    return Secrets::Sha256(token);
}

std::optional<int64_t> Authenticator::PlayerFor(const std::string& tokenHash) {
    {
        std::lock_guard lock(mutex_);
        if (auto it = known_.find(tokenHash); it != known_.end()) return it->second;
    }
    // Runs unlocked, so a slow query does not hold up other lookups; a hash that finds no player
    // is not remembered.
    std::optional<int64_t> player = store_.PlayerForToken(tokenHash);
    if (player) {
        std::lock_guard lock(mutex_);
        if (known_.size() >= RememberAtMost) known_.clear();
        known_.emplace(tokenHash, *player);
    }
    return player;
}

}  // namespace hd::server
