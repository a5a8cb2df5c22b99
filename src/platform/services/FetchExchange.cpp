// A request under way is known by a number that the page hands back with its answer. Fetch cannot
// tell a refused connection from one lost after sending, so no request counts as surely unsent.
#include "platform/services/FetchExchange.h"

#include <emscripten.h>
#include <emscripten/eventloop.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>

// Fetch has no connect, write and read phases to time apart: one deadline covers the three. The
// body is read as a stream and given up past `cap` bytes (or at once for a longer stated length).
// The page's answer comes to hd_fetch_answered, its text in memory that the module frees; a null
// text with a status means the answer was too long.
EM_JS(void, hd_fetch, (int id, const char* method, const char* url, const char* token, int hasBody,
                       const char* body, int deadlineMs, int cap), {
    var headers = {};
    var bearer = UTF8ToString(token);
    if (bearer) headers["Authorization"] = "Bearer " + bearer;
    var init = {method: UTF8ToString(method), headers: headers, cache: "no-store"};
    if (hasBody) {
        headers["Content-Type"] = "application/json";
        init.body = UTF8ToString(body);
    }
    var abort = new AbortController();
    init.signal = abort.signal;
    var timer = setTimeout(function() { abort.abort(); }, deadlineMs);
    function readCapped(response) {
        var stated = Number(response.headers.get("Content-Length"));
        if (stated > cap) {
            abort.abort();
            return Promise.resolve(null);
        }
        if (!response.body) {
            return response.text().then(function(text) {
                return new TextEncoder().encode(text).length > cap ? null : text;
            });
        }
        var reader = response.body.getReader();
        var parts = [];
        var length = 0;
        function next() {
            return reader.read().then(function(part) {
                if (part.done) {
                    var whole = new Uint8Array(length);
                    var at = 0;
                    parts.forEach(function(p) { whole.set(p, at); at += p.length; });
                    return new TextDecoder().decode(whole);
                }
                length += part.value.length;
                if (length > cap) {
                    abort.abort();
                    return null;
                }
                parts.push(part.value);
                return next();
            });
        }
        return next();
    }
    fetch(UTF8ToString(url), init)
        .then(function(response) {
            var retryAfter = parseInt(response.headers.get("Retry-After") || "0", 10);
            return readCapped(response).then(function(text) {
                return {status: response.status, text: text, retryAfter: retryAfter > 0 ? retryAfter : 0};
            });
        })
        .then(function(answer) {
            clearTimeout(timer);
            var text = answer.text === null ? 0 : allocateUTF8(answer.text);
            Module._hd_fetch_answered(id, answer.status, text, answer.text === null ? 1 : 0, answer.retryAfter);
        }, function() {
            clearTimeout(timer);
            Module._hd_fetch_answered(id, 0, 0, 0, 0);
        });
});

namespace hd {
namespace {

// The page's own bound on one attempt, inside the request's.
constexpr auto AttemptDeadline = std::chrono::seconds(12);

std::map<int, std::function<void(HttpReply)>>& Waiting() {
    static std::map<int, std::function<void(HttpReply)>> waiting;
    return waiting;
}

void PauseOver(void* pending) {
    std::unique_ptr<std::function<void(bool)>> done(static_cast<std::function<void(bool)>*>(pending));
    (*done)(true);
}

}  // namespace

std::unique_ptr<HttpExchange> MakeHttpExchange(const ServerAddress& server, JobThread&) {
    return std::make_unique<FetchExchange>(server.Url);
}

void FetchExchange::Send(HttpRequest request, std::function<void(HttpReply)> done) {
    static int lastId = 0;
    int id = ++lastId;
    Waiting().emplace(id, std::move(done));
    const std::string url = url_ + request.Path;
    const auto deadline = std::min<std::chrono::milliseconds>(AttemptDeadline, request.TimeLeft);
    hd_fetch(id, request.Method.c_str(), url.c_str(), request.Token.c_str(), request.HasBody ? 1 : 0,
             request.Body.c_str(), static_cast<int>(deadline.count()), static_cast<int>(HttpLimits::MaxAnswerBytes));
}

void FetchExchange::Pause(std::chrono::milliseconds pause, std::function<void(bool goOn)> done) {
    emscripten_set_timeout(PauseOver, static_cast<double>(pause.count()),
                           new std::function<void(bool)>(std::move(done)));
}

}  // namespace hd

extern "C" EMSCRIPTEN_KEEPALIVE void hd_fetch_answered(int id, int status, char* text, int tooLarge, int retryAfter) {
    auto& waiting = hd::Waiting();
    auto it = waiting.find(id);
    if (it == waiting.end()) {
        std::free(text);
        return;
    }
    std::function<void(hd::HttpReply)> done = std::move(it->second);
    waiting.erase(it);
    hd::HttpReply reply;
    reply.Status = tooLarge ? 0 : status;
    reply.Body = text ? std::string(text) : std::string();
    reply.TooLarge = tooLarge != 0;
    reply.RetryAfter = std::chrono::seconds(retryAfter);
    std::free(text);
    done(std::move(reply));
}
