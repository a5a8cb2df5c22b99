// One device's connection to the game-services server: JSON requests with timeouts, retried with
// backoff while the server cannot be reached or asks to wait. Used by one sequence at a time.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/services/Async.h"
#include "platform/services/HttpExchange.h"

namespace hd {

struct HttpAnswer {
    int Status = 0;  // 0: no answer at all
    nlohmann::json Body;
    bool Ok() const { return Status >= 200 && Status < 300; }
};

class HttpConnection {
public:
    // Whether a request that may have reached the server can be sent again.
    enum class Resend { Safe, OnlyIfUnsent };

    HttpConnection(std::string url, std::unique_ptr<HttpExchange> exchange);

    // Empty: requests go without a token.
    void SetToken(std::string token) { token_ = std::move(token); }
    const std::string& Token() const { return token_; }
    Async<HttpAnswer> Get(std::string path);
    Async<HttpAnswer> Post(std::string path, nlohmann::json body, Resend resend = Resend::Safe);

private:
    Async<HttpAnswer> Send(HttpRequest request, Resend resend);
    HttpAnswer Read(const HttpRequest& request, HttpReply reply) const;

    std::string url_;
    std::unique_ptr<HttpExchange> exchange_;
    std::string token_;
};

}  // namespace hd
