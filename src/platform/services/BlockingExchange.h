// The desktop's exchange: cpp-httplib's blocking client, used on the provider's job thread, which
// also waits out the backoffs. Every answer comes inside the call, within the attempt's deadline.
#pragma once

#include <memory>
#include <string>

#include "platform/services/AttemptWatchdog.h"
#include "platform/services/HttpExchange.h"

namespace httplib {
class Client;
}

namespace hd {

class BlockingExchange : public HttpExchange {
public:
    BlockingExchange(const ServerAddress& server, JobThread& thread);
    ~BlockingExchange() override;
    BlockingExchange(const BlockingExchange&) = delete;
    BlockingExchange& operator=(const BlockingExchange&) = delete;

    void Send(HttpRequest request, std::function<void(HttpReply)> done) override;
    void Pause(std::chrono::milliseconds pause, std::function<void(bool goOn)> done) override;

private:
    HttpReply Exchange(const HttpRequest& request);

    std::string url_;
    std::unique_ptr<httplib::Client> client_;
    JobThread& thread_;
    // Stops the client at the attempt's deadline, or when the thread stops (the game is closing).
    AttemptWatchdog watchdog_;
};

}  // namespace hd
