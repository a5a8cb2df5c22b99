// The server's own "busy" answers (429, 503) and a refused connection are worth another try; a
// commit whose request may have arrived is not resent, since its answer could be lost once more.
#include "platform/services/HttpConnection.h"

#include <algorithm>

#include "platform/trace/Log.h"

namespace hd {
namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;

// Sends a JSON request up to three times under one deadline and turns the last reply into an
// answer. Get and Post put the current token into a request and hand it to Send, which awaits the
// exchange's reply, passes it through Read and decides whether to pause and try again. A request
// that fails still yields an answer, with Status 0 or the server's own error status. Lines passed
// to Report stay here until TakeReports collects them.
constexpr int MaxAttempts = 3;
constexpr auto FirstBackoff = milliseconds(200);
constexpr int TooManyRequests = 429;
constexpr int Unavailable = 503;

bool WorthRetrying(int status) {
    return status == TooManyRequests || status == Unavailable;
}

}  // namespace

HttpConnection::HttpConnection(std::string url, std::unique_ptr<HttpExchange> exchange, ClockReading now)
    : url_(std::move(url)), exchange_(std::move(exchange)), now_(std::move(now)) {}

Async<HttpAnswer> HttpConnection::Get(std::string path) {
    return Send(HttpRequest{"GET", std::move(path), token_, false, ""}, Resend::Safe);
}

Async<HttpAnswer> HttpConnection::Post(std::string path, nlohmann::json body, Resend resend) {
    return Send(HttpRequest{"POST", std::move(path), token_, true, body.dump()}, resend);
}

void HttpConnection::Report(std::string line) {
    reports_.push_back(std::move(line));
}

std::vector<std::string> HttpConnection::TakeReports() {
    // Leaves the list empty, so each line is handed over once.
    return std::exchange(reports_, {});
}

Async<HttpAnswer> HttpConnection::Send(HttpRequest request, Resend resend) {
    const WallClock::time_point giveUp = now_() + HttpLimits::Request;
    auto left = [&] { return std::max(milliseconds(0), duration_cast<milliseconds>(giveUp - now_())); };
    HttpAnswer answer;
    bool refusedUnread = false;
    auto backoff = FirstBackoff;
    for (int attempt = 1;; ++attempt) {
        // Worked out anew for each attempt, as they share one deadline: if the first attempt and
        // its pause took 5.2 s, the second has 9.8 s of the 15 left.
        request.TimeLeft = left();
        HttpReply reply = co_await CalledBack<HttpReply>(
            [this, &request](std::function<void(HttpReply)> done) { exchange_->Send(request, std::move(done)); });
        const bool unsent = reply.Unsent;
        refusedUnread = reply.TooLarge;
        const milliseconds asked = reply.RetryAfter;
        answer = Read(request, std::move(reply));
        // The same answer would come again.
        if (refusedUnread) break;
        // With no answer, a Safe request goes again, an OnlyIfUnsent one only if the connection
        // was refused. A status such as 404 or 500 ends the loop for both.
        bool again = answer.Status == 0 ? (resend == Resend::Safe || unsent) : WorthRetrying(answer.Status);
        // A 503 that reports a commit broken under way may have stored it: the caller opens again.
        if (answer.Status == Unavailable && resend == Resend::OnlyIfUnsent) again = false;
        if (!again || attempt == MaxAttempts) break;
        // Without a Retry-After the pauses are 200 ms and then 400 ms; a Retry-After of 2 s makes
        // either of them 2 s.
        const milliseconds pause = std::max<milliseconds>(backoff, asked);
        // A pause that leaves no time for the next attempt ends the request now.
        if (pause >= left()) break;
        bool goOn = co_await CalledBack<bool>(
            [this, pause](std::function<void(bool)> done) { exchange_->Pause(pause, std::move(done)); });
        if (!goOn) break;
        backoff *= 2;
    }
    // An answer refused for its length also has Status 0, but Read has already reported it.
    if (answer.Status == 0 && !refusedUnread)
        Log::Error("services: " + request.Method + " " + url_ + request.Path + ": no answer from the server");
    co_return answer;
}

HttpAnswer HttpConnection::Read(const HttpRequest& request, HttpReply reply) {
    HttpAnswer answer;
    if (reply.TooLarge) {
        Report("services: " + request.Method + " " + request.Path + ": the answer is longer than " +
               std::to_string(HttpLimits::MaxAnswerBytes) + " bytes; it is not read and the request fails");
        return answer;
    }
    if (reply.Status == 0) return answer;
    answer.Status = reply.Status;
    answer.Body = nlohmann::json::parse(reply.Body, nullptr, false);
    // With exceptions off, a parse error gives a discarded value. It becomes an empty object, as
    // does an array or a bare number, so callers can look up fields and simply find none.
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
