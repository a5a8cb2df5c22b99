// One device's connection to the game-services server: JSON requests with timeouts, retried with
// backoff while the server cannot be reached or asks to wait. Used from one thread at a time.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace httplib {
class Client;
}

namespace hd {

struct HttpAnswer {
    int Status = 0;  // 0: no answer at all
    nlohmann::json Body;
    bool Ok() const { return Status >= 200 && Status < 300; }
};

class HttpConnection {
public:
    // Waits out a backoff; false when the wait was cut short and the request should give up.
    using Pause = std::function<bool(std::chrono::milliseconds)>;
    // Whether a request that may have reached the server can be sent again.
    enum class Resend { Safe, OnlyIfUnsent };

    HttpConnection(const std::string& url, Pause pause);
    ~HttpConnection();
    HttpConnection(const HttpConnection&) = delete;
    HttpConnection& operator=(const HttpConnection&) = delete;

    // Empty: requests go without a token.
    void SetToken(std::string token) { token_ = std::move(token); }
    const std::string& Token() const { return token_; }
    HttpAnswer Get(const std::string& path);
    HttpAnswer Post(const std::string& path, const nlohmann::json& body, Resend resend = Resend::Safe);

private:
    HttpAnswer Send(const std::string& method, const std::string& path, const nlohmann::json* body, Resend resend);
    HttpAnswer Once(const std::string& method, const std::string& path, const nlohmann::json* body, bool& unsent);

    std::string url_;
    std::unique_ptr<httplib::Client> client_;
    Pause pause_;
    std::string token_;
};

}  // namespace hd
