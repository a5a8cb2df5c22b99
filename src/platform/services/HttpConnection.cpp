// The server's own "busy" answers (429, 503) and a refused connection are worth another try; a
// commit whose request may have arrived is not resent, since its answer could be lost once more.
#include "platform/services/HttpConnection.h"

#include "platform/trace/Log.h"

namespace hd {
namespace {

// Three attempts leave room for two pauses, 200 ms and then 400 ms; the third reply stands
// whatever it is.
constexpr int MaxAttempts = 3;
constexpr auto FirstBackoff = std::chrono::milliseconds(200);
constexpr int TooManyRequests = 429;
constexpr int Unavailable = 503;

bool WorthRetrying(int status) {
    return status == TooManyRequests || status == Unavailable;
}

}  // namespace

HttpConnection::HttpConnection(std::string url, std::unique_ptr<HttpExchange> exchange)
    : url_(std::move(url)), exchange_(std::move(exchange)) {}

// The token is copied into the request at this call, so a later SetToken changes only the requests
// made after it.
Async<HttpAnswer> HttpConnection::Get(std::string path) {
    return Send(HttpRequest{"GET", std::move(path), token_, false, ""}, Resend::Safe);
}

Async<HttpAnswer> HttpConnection::Post(std::string path, nlohmann::json body, Resend resend) {
    return Send(HttpRequest{"POST", std::move(path), token_, true, body.dump()}, resend);
}

Async<HttpAnswer> HttpConnection::Send(HttpRequest request, Resend resend) {
    HttpAnswer answer;
    auto backoff = FirstBackoff;
    for (int attempt = 1;; ++attempt) {
        // The exchange takes its request by value, so this one stays whole for the next attempt
        // and for the log line below.
        HttpReply reply = co_await CalledBack<HttpReply>(
            [this, &request](std::function<void(HttpReply)> done) { exchange_->Send(request, std::move(done)); });
        // Taken out before the reply goes into Read, since HttpAnswer does not carry it.
        bool unsent = reply.Unsent;
        answer = Read(request, std::move(reply));
        // A 429 is tried again in both modes, while a 404 ends the loop at once. No answer under
        // OnlyIfUnsent is tried again only after a refused connection.
        bool again = answer.Status == 0 ? (resend == Resend::Safe || unsent) : WorthRetrying(answer.Status);
        // A 503 that reports a commit broken under way may have stored it: the caller opens again.
        if (answer.Status == Unavailable && resend == Resend::OnlyIfUnsent) again = false;
        if (!again || attempt == MaxAttempts) break;
        bool goOn = co_await CalledBack<bool>(
            [this, backoff](std::function<void(bool)> done) { exchange_->Pause(backoff, std::move(done)); });
        if (!goOn) break;
        backoff *= 2;
    }
    if (answer.Status == 0)
        Log::Error("services: " + request.Method + " " + url_ + request.Path + ": no answer from the server");
    co_return answer;
}

HttpAnswer HttpConnection::Read(const HttpRequest& request, HttpReply reply) const {
    HttpAnswer answer;
    // Not logged here: Send logs a missing answer once, after its last attempt.
    if (reply.Status == 0) return answer;
    answer.Status = reply.Status;
    // Parsing without exceptions marks bad text as discarded. That, or a body such as a list,
    // becomes an empty object, so callers' field lookups find nothing while the status still
    // stands.
    answer.Body = nlohmann::json::parse(reply.Body, nullptr, false);
    if (answer.Body.is_discarded() || !answer.Body.is_object()) answer.Body = nlohmann::json::object();
    if (!answer.Ok()) {
        auto error = answer.Body.find("error");
        std::string reason = error != answer.Body.end() && error->is_string() ? error->get<std::string>() : "";
        Log::Error("services: " + request.Method + " " + request.Path + ": " + std::to_string(answer.Status) +
                   (reason.empty() ? "" : " " + reason));
    }
    return answer;
}

}  // namespace hd
