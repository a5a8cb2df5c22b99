// One device's connection to the game-services server: JSON requests with one deadline each,
// retried with backoff while the server cannot be reached or asks to wait. Used by one sequence at
// a time.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/services/Async.h"
#include "platform/services/HttpExchange.h"

namespace hd {

struct HttpAnswer {
    int Status = 0;  // 0: no answer at all, or one that was refused unread
    nlohmann::json Body;
    bool Ok() const { return Status >= 200 && Status < 300; }
};

class HttpConnection {
public:
    // Whether a request that may have reached the server can be sent again.
    enum class Resend { Safe, OnlyIfUnsent };
    using WallClock = std::chrono::steady_clock;
    using ClockReading = std::function<WallClock::time_point()>;

    // `now` reads the time that the requests' deadlines count in.
    HttpConnection(std::string url, std::unique_ptr<HttpExchange> exchange, ClockReading now = WallClock::now);

    // Empty: requests go without a token.
    void SetToken(std::string token) { token_ = std::move(token); }
    const std::string& Token() const { return token_; }
    Async<HttpAnswer> Get(std::string path);
    Async<HttpAnswer> Post(std::string path, nlohmann::json body, Resend resend = Resend::Safe);

    // Lines for the game's own log, which the provider's thread does not write to: the sequence
    // that made them hands them over with its answer.
    void Report(std::string line);
    std::vector<std::string> TakeReports();

private:
    // Every attempt of `request` goes out as it was built, so that what identifies it stays the same.
    Async<HttpAnswer> Send(HttpRequest request, Resend resend);
    HttpAnswer Read(const HttpRequest& request, HttpReply reply);

    std::string url_;
    std::unique_ptr<HttpExchange> exchange_;
    ClockReading now_;
    std::string token_;
    std::vector<std::string> reports_;
};

}  // namespace hd
