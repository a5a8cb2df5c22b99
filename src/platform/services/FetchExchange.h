// The browser's exchange: the page's fetch, answered by the page's event loop on the one thread, so
// that no frame waits for the server. Backoffs are the page's timers.
#pragma once

#include <string>

#include "platform/services/HttpExchange.h"

namespace hd {

class FetchExchange : public HttpExchange {
public:
    explicit FetchExchange(std::string url) : url_(std::move(url)) {}

    void Send(HttpRequest request, std::function<void(HttpReply)> done) override;
    void Pause(std::chrono::milliseconds pause, std::function<void(bool goOn)> done) override;

private:
    std::string url_;
};

}  // namespace hd
