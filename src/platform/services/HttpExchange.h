// How one HTTP request reaches the game-services server and its answer comes back: a blocking
// client on the provider's thread on the desktop, the page's fetch in the browser. Either calls
// `done` once, inside the call or later on the same thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace hd {

class JobThread;

namespace HttpLimits {
constexpr std::chrono::seconds Connect{2};
// One attempt on the desktop, from the connection to the answer's last byte.
constexpr std::chrono::seconds Attempt{5};
// Every attempt of one request and the pauses between them.
constexpr std::chrono::seconds Request{15};
// The longest an answer can take: the request's time and the end of an attempt cut at its deadline.
constexpr std::chrono::seconds Answer = Request + std::chrono::seconds(1);
// The largest answer taken from a provider: the server's own limit on a request body, a full
// saved game in base64 with its fields. Anything longer is not read past it; the local store reads
// no saved game larger either.
constexpr std::size_t MaxAnswerBytes = 91477;
}  // namespace HttpLimits

// One request as the connection sends it, the same for each of its attempts.
struct HttpRequest {
    std::string Method;
    std::string Path;
    std::string Token;  // empty: sent without one
    bool HasBody = false;
    std::string Body;   // JSON
    // What is left of the request's time: this attempt ends by then whatever the exchange's own limit.
    std::chrono::milliseconds TimeLeft = HttpLimits::Request;
};

struct HttpReply {
    int Status = 0;  // 0: no answer at all
    std::string Body;
    // The request surely never reached the server (the connection was refused).
    bool Unsent = false;
    // The answer was longer than MaxAnswerBytes; its body was not read.
    bool TooLarge = false;
    // The server's Retry-After, in whole seconds (0: none said).
    std::chrono::seconds RetryAfter{0};
};

class HttpExchange {
public:
    virtual ~HttpExchange() = default;
    virtual void Send(HttpRequest request, std::function<void(HttpReply)> done) = 0;
    // Waits out a backoff; false when the wait was cut short and the request should give up.
    virtual void Pause(std::chrono::milliseconds pause, std::function<void(bool goOn)> done) = 0;
};

// Where the game-services server is: http://HOST:PORT or https://HOST:PORT, and for a server whose
// certificate no authority of the system's trust store signed (a self-signed one), the PEM file of
// the certificate to trust instead. The browser's form trusts what the browser trusts.
struct ServerAddress {
    std::string Url;
    std::string TrustedCertificate;  // empty: the system's trust store
};

// The build's own form, for the server at `server`; on the desktop `thread` runs the requests and
// waits out their backoffs, the browser's form has no use for it.
std::unique_ptr<HttpExchange> MakeHttpExchange(const ServerAddress& server, JobThread& thread);

}  // namespace hd
