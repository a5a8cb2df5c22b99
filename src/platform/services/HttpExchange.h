// How one HTTP request reaches the game-services server and its answer comes back: a blocking
// client on the provider's thread on the desktop, the page's fetch in the browser. Either calls
// `done` once, inside the call or later on the same thread.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace hd {

class JobThread;

struct HttpRequest {
    std::string Method;
    std::string Path;
    std::string Token;  // empty: sent without one
    bool HasBody = false;
    std::string Body;   // JSON
};

struct HttpReply {
    int Status = 0;  // 0: no answer at all
    std::string Body;
    // The request surely never reached the server (the connection was refused).
    bool Unsent = false;
};

namespace HttpLimits {
constexpr std::chrono::seconds Connect{2};
constexpr std::chrono::seconds Write{5};
constexpr std::chrono::seconds Read{5};
}  // namespace HttpLimits

class HttpExchange {
public:
    virtual ~HttpExchange() = default;
    virtual void Send(HttpRequest request, std::function<void(HttpReply)> done) = 0;
    // Waits out a backoff; false when the wait was cut short and the request should give up.
    virtual void Pause(std::chrono::milliseconds pause, std::function<void(bool goOn)> done) = 0;
};

// The build's own form, for the server at `url` (http://HOST:PORT); on the desktop `thread` runs
// the requests and waits out their backoffs, the browser's form has no use for it.
std::unique_ptr<HttpExchange> MakeHttpExchange(const std::string& url, JobThread& thread);

}  // namespace hd
