#include "platform/services/BlockingExchange.h"

#include <httplib.h>

#include <algorithm>
#include <charconv>

#include "platform/services/JobThread.h"
#include "platform/trace/Log.h"

namespace hd {
namespace {

// Whole seconds, as the server writes them; anything else counts as none.
std::chrono::seconds RetryAfterOf(const httplib::Response& response) {
    const std::string text = response.get_header_value("Retry-After");
    int seconds = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (ec != std::errc() || end != text.data() + text.size() || seconds < 0) return std::chrono::seconds(0);
    return std::chrono::seconds(seconds);
}

}  // namespace

std::unique_ptr<HttpExchange> MakeHttpExchange(const ServerAddress& server, JobThread& thread) {
    return std::make_unique<BlockingExchange>(server, thread);
}

BlockingExchange::BlockingExchange(const ServerAddress& server, JobThread& thread)
    : url_(server.Url),
      client_(std::make_unique<httplib::Client>(server.Url)),
      thread_(thread),
      // stop() is the client's one call that is safe from another thread: it shuts the socket down.
      watchdog_([client = client_.get()] { client->stop(); }, [&thread] { return thread.Stopping(); }) {
    client_->set_connection_timeout(HttpLimits::Connect);
    client_->set_read_timeout(HttpLimits::Attempt);
    client_->set_write_timeout(HttpLimits::Attempt);
    client_->set_keep_alive(true);
    // Headers and body go as separate writes; without this each request waits on the peer's
    // delayed acknowledgement (about 40 ms a commit on loopback).
    client_->set_tcp_nodelay(true);
    // An https server's certificate and name are checked against the system's trust store (a plain
    // http client has neither, and takes no certificate to trust).
    if (!server.TrustedCertificate.empty()) client_->set_ca_cert_path(server.TrustedCertificate.c_str());
}

BlockingExchange::~BlockingExchange() = default;

void BlockingExchange::Send(HttpRequest request, std::function<void(HttpReply)> done) {
    // The game is closing: nothing more goes out.
    if (thread_.Stopping()) return done(HttpReply{0, "", true});
    auto limit = std::min<std::chrono::milliseconds>(HttpLimits::Attempt, request.TimeLeft);
    watchdog_.Arm(AttemptWatchdog::Clock::now() + limit);
    HttpReply reply = Exchange(request);
    watchdog_.Disarm();
    done(std::move(reply));
}

HttpReply BlockingExchange::Exchange(const HttpRequest& request) {
    HttpReply reply;
    httplib::Request out;
    out.method = request.Method;
    out.path = request.Path;
    if (!request.Token.empty()) out.headers.emplace("Authorization", "Bearer " + request.Token);
    if (request.HasBody) {
        out.headers.emplace("Content-Type", "application/json");
        out.body = request.Body;
    }
    // Refused before the body when its stated length is over the cap; cut while reading otherwise.
    out.response_handler = [&reply](const httplib::Response& response) {
        const std::string length = response.get_header_value("Content-Length");
        uint64_t stated = 0;
        auto [end, ec] = std::from_chars(length.data(), length.data() + length.size(), stated);
        reply.TooLarge =
            ec == std::errc() && end == length.data() + length.size() && stated > HttpLimits::MaxAnswerBytes;
        return !reply.TooLarge;
    };
    out.content_receiver = [&reply](const char* data, size_t size, uint64_t, uint64_t) {
        if (size > HttpLimits::MaxAnswerBytes - reply.Body.size()) {
            reply.TooLarge = true;
            return false;
        }
        reply.Body.append(data, size);
        return true;
    };
    httplib::Response response;
    httplib::Error error = httplib::Error::Success;
    if (client_->send(out, response, error) && !reply.TooLarge) {
        reply.Status = response.status;
        reply.RetryAfter = RetryAfterOf(response);
    } else {
        reply.Body.clear();
        reply.Unsent = error == httplib::Error::Connection;
        // Nothing was sent to a server that did not prove who it is; trying again would not change that.
        if (error == httplib::Error::SSLServerVerification || error == httplib::Error::SSLLoadingCerts)
            Log::Error("services: " + url_ + ": the server's certificate is not trusted (" + httplib::to_string(error) +
                       "; --services-ca names a certificate to trust)");
    }
    return reply;
}

void BlockingExchange::Pause(std::chrono::milliseconds pause, std::function<void(bool goOn)> done) {
    done(thread_.Pause(pause));
}

}  // namespace hd
