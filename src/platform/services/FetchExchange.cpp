// A request under way is known by a number that the page hands back with its answer. Fetch cannot
// tell a refused connection from one lost after sending, so no request counts as surely unsent.
#include "platform/services/FetchExchange.h"

#include <emscripten.h>
#include <emscripten/eventloop.h>

#include <cstdlib>
#include <map>
#include <memory>

// Fetch has no connect, write and read phases to time apart: one deadline covers the three.
// The page's answer comes to hd_fetch_answered, its text in memory that the module frees.
EM_JS(void, hd_fetch, (int id, const char* method, const char* url, const char* token, int hasBody,
                       const char* body, int deadlineMs), {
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
    fetch(UTF8ToString(url), init)
        .then(function(response) {
            return response.text().then(function(text) { return {status: response.status, text: text}; });
        })
        .then(function(answer) {
            clearTimeout(timer);
            Module._hd_fetch_answered(id, answer.status, allocateUTF8(answer.text));
        }, function() {
            clearTimeout(timer);
            Module._hd_fetch_answered(id, 0, 0);
        });
});

namespace hd {
namespace {

constexpr auto Deadline = HttpLimits::Connect + HttpLimits::Write + HttpLimits::Read;

std::map<int, std::function<void(HttpReply)>>& Waiting() {
    static std::map<int, std::function<void(HttpReply)>> waiting;
    return waiting;
}

void PauseOver(void* pending) {
    std::unique_ptr<std::function<void(bool)>> done(static_cast<std::function<void(bool)>*>(pending));
    (*done)(true);
}

}  // namespace

std::unique_ptr<HttpExchange> MakeHttpExchange(const std::string& url, JobThread&) {
    return std::make_unique<FetchExchange>(url);
}

void FetchExchange::Send(HttpRequest request, std::function<void(HttpReply)> done) {
    static int lastId = 0;
    int id = ++lastId;
    Waiting().emplace(id, std::move(done));
    const std::string url = url_ + request.Path;
    hd_fetch(id, request.Method.c_str(), url.c_str(), request.Token.c_str(), request.HasBody ? 1 : 0,
             request.Body.c_str(), static_cast<int>(std::chrono::milliseconds(Deadline).count()));
}

void FetchExchange::Pause(std::chrono::milliseconds pause, std::function<void(bool goOn)> done) {
    emscripten_set_timeout(PauseOver, static_cast<double>(pause.count()),
                           new std::function<void(bool)>(std::move(done)));
}

}  // namespace hd

extern "C" EMSCRIPTEN_KEEPALIVE void hd_fetch_answered(int id, int status, char* text) {
    auto& waiting = hd::Waiting();
    auto it = waiting.find(id);
    if (it == waiting.end()) {
        std::free(text);
        return;
    }
    std::function<void(hd::HttpReply)> done = std::move(it->second);
    waiting.erase(it);
    hd::HttpReply reply{status, text ? std::string(text) : std::string(), false};
    std::free(text);
    done(std::move(reply));
}
