// Bearer tokens to players. Tokens are never revoked, so a token once found stays valid and is remembered.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "Store.h"

namespace hd::server {

class Authenticator {
public:
    explicit Authenticator(Store& store) : store_(store) {}

    // The token's hash when the text has the form of a token.
    static std::optional<std::string> HashOf(const std::string& token);
    std::optional<int64_t> PlayerFor(const std::string& tokenHash);

private:
    static constexpr size_t RememberAtMost = 1000000;

    Store& store_;
    std::mutex mutex_;
    std::unordered_map<std::string, int64_t> known_;  // Token hash to player.
};

}  // namespace hd::server
