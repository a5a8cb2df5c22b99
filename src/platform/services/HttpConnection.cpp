// The server's own "busy" answers (429, 503) and a refused connection are worth another try; a
// commit whose request may have arrived is not resent, since its answer could be lost once more.
#include "platform/services/HttpConnection.h"

#include <httplib.h>

#include "platform/trace/Log.h"

namespace hd {
namespace {

constexpr time_t ConnectSeconds = 2;
constexpr time_t ReadSeconds = 5;
constexpr time_t WriteSeconds = 5;
constexpr int MaxAttempts = 3;
constexpr auto FirstBackoff = std::chrono::milliseconds(200);
constexpr int TooManyRequests = 429;
constexpr int Unavailable = 503;

bool WorthRetrying(int status) {
    return status == TooManyRequests || status == Unavailable;
}

}  // namespace

HttpConnection::HttpConnection(const std::string& url, Pause pause)
    : url_(url), client_(std::make_unique<httplib::Client>(url)), pause_(std::move(pause)) {
    client_->set_connection_timeout(ConnectSeconds, 0);
    client_->set_read_timeout(ReadSeconds, 0);
    client_->set_write_timeout(WriteSeconds, 0);
    client_->set_keep_alive(true);
}

HttpConnection::~HttpConnection() = default;

HttpAnswer HttpConnection::Get(const std::string& path) {
    return Send("GET", path, nullptr, Resend::Safe);
}

HttpAnswer HttpConnection::Post(const std::string& path, const nlohmann::json& body, Resend resend) {
    return Send("POST", path, &body, resend);
}

HttpAnswer HttpConnection::Send(const std::string& method, const std::string& path, const nlohmann::json* body,
                                Resend resend) {
    HttpAnswer answer;
    auto backoff = FirstBackoff;
    for (int attempt = 1;; ++attempt) {
        bool unsent = false;
        answer = Once(method, path, body, unsent);
        bool again = answer.Status == 0 ? (resend == Resend::Safe || unsent) : WorthRetrying(answer.Status);
        // A 503 that reports a commit broken under way may have stored it: the caller opens again.
        if (answer.Status == Unavailable && resend == Resend::OnlyIfUnsent) again = false;
        if (!again || attempt == MaxAttempts || !pause_(backoff)) break;
        backoff *= 2;
    }
    if (answer.Status == 0)
        Log::Error(std::string("services: ") + method + " " + url_ + path + ": no answer from the server");
    return answer;
}

HttpAnswer HttpConnection::Once(const std::string& method, const std::string& path, const nlohmann::json* body,
                                bool& unsent) {
    httplib::Headers headers;
    if (!token_.empty()) headers.emplace("Authorization", "Bearer " + token_);
    httplib::Result result =
        body ? client_->Post(path, headers, body->dump(), "application/json") : client_->Get(path, headers);
    HttpAnswer answer;
    if (!result) {
        unsent = result.error() == httplib::Error::Connection;
        return answer;
    }
    answer.Status = result->status;
    answer.Body = nlohmann::json::parse(result->body, nullptr, false);
    if (answer.Body.is_discarded() || !answer.Body.is_object()) answer.Body = nlohmann::json::object();
    if (!answer.Ok()) {
        auto error = answer.Body.find("error");
        std::string reason = error != answer.Body.end() && error->is_string() ? error->get<std::string>() : "";
        Log::Error(std::string("services: ") + method + " " + path + ": " + std::to_string(answer.Status) +
                   (reason.empty() ? "" : " " + reason));
    }
    return answer;
}

}  // namespace hd
