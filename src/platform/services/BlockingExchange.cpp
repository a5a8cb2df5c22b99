/*
 * Carries requests to the server through one httplib client kept for the object's life and hands
 * each reply to its callback before the call returns. Send turns httplib's result into an
 * HttpReply, and Pause leaves the wait to the job thread. Since both block, a waiting sequence
 * goes on inside the call, on the calling thread.
 */
#include "platform/services/BlockingExchange.h"

#include <httplib.h>

#include "platform/services/JobThread.h"

namespace hd {

std::unique_ptr<HttpExchange> MakeHttpExchange(const std::string& url, JobThread& thread) {
    return std::make_unique<BlockingExchange>(url, thread);
}

BlockingExchange::BlockingExchange(const std::string& url, JobThread& thread)
    : client_(std::make_unique<httplib::Client>(url)), thread_(thread) {
    client_->set_connection_timeout(HttpLimits::Connect);
    client_->set_read_timeout(HttpLimits::Read);
    client_->set_write_timeout(HttpLimits::Write);
    client_->set_keep_alive(true);
    // Headers and body go as separate writes; without this each request waits on the peer's
    // delayed acknowledgement (about 40 ms a commit on loopback).
    client_->set_tcp_nodelay(true);
}

BlockingExchange::~BlockingExchange() = default;

void BlockingExchange::Send(HttpRequest request, std::function<void(HttpReply)> done) {
    httplib::Headers headers;
    if (!request.Token.empty()) headers.emplace("Authorization", "Bearer " + request.Token);
    // The verb follows HasBody and not request.Method, so the two must agree.
    httplib::Result result = request.HasBody
                                 ? client_->Post(request.Path, headers, request.Body, "application/json")
                                 : client_->Get(request.Path, headers);
    HttpReply reply;
    if (result) {
        reply.Status = result->status;
        reply.Body = std::move(result->body);
    } else {
        // Status stays 0 here. A read that fails or times out is not Unsent, because the server
        // may have acted on the request.
        reply.Unsent = result.error() == httplib::Error::Connection;
    }
    done(std::move(reply));
}

void BlockingExchange::Pause(std::chrono::milliseconds pause, std::function<void(bool goOn)> done) {
    done(thread_.Pause(pause));
}

}  // namespace hd
