// The connection's retries written once for both exchanges: answered inside the call (the desktop's
// blocking client) or later from the event loop (the page's fetch), the same requests go out and the
// same answer comes back. And the provider's line, where a request waits for the one before it.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/HttpConnection.h"
#include "platform/services/RequestLine.h"

namespace hd {
namespace {

using namespace std::chrono_literals;

// What an exchange was asked to do. The exchange itself is moved into the connection, so the test
// keeps a shared pointer to this log to look at it afterwards and to run the delayed work.
struct ExchangeLog {
    std::vector<HttpRequest> Sent;
    std::vector<std::chrono::milliseconds> Pauses;
    // The event loop's work: answers and timers that come later.
    std::deque<std::function<void()>> Due;
    void RunDue() {
        // Each piece of work is taken off the queue before it runs. Running it may resume the
        // connection, which queues its next pause or answer here, and the same loop picks that up
        // until the request is finished.
        while (!Due.empty()) {
            std::function<void()> next = std::move(Due.front());
            Due.pop_front();
            next();
        }
    }
};

// Hands out the scripted replies in order, one for each Send, and grants every pause without
// waiting. With `later` false the callbacks run inside Send and Pause; with `later` true they wait
// in the log's Due until the test calls RunDue.
class ScriptedExchange : public HttpExchange {
public:
    ScriptedExchange(std::shared_ptr<ExchangeLog> log, std::deque<HttpReply> replies, bool later)
        : log_(std::move(log)), replies_(std::move(replies)), later_(later) {}

    void Send(HttpRequest request, std::function<void(HttpReply)> done) override {
        log_->Sent.push_back(std::move(request));
        // A Send past the end of the script gets a default HttpReply, so a resend too many still
        // ends and shows up as a wrong count in Sent.
        HttpReply reply = replies_.empty() ? HttpReply{} : replies_.front();
        if (!replies_.empty()) replies_.pop_front();
        // The reply is captured by value because the answer may run long after this call has
        // returned.
        Answer([done = std::move(done), reply] { done(reply); });
    }
    void Pause(std::chrono::milliseconds pause, std::function<void(bool)> done) override {
        log_->Pauses.push_back(pause);
        Answer([done = std::move(done)] { done(true); });
    }

private:
    void Answer(std::function<void()> answer) {
        if (later_) {
            log_->Due.push_back(std::move(answer));
        } else {
            answer();
        }
    }

    std::shared_ptr<ExchangeLog> log_;
    std::deque<HttpReply> replies_;
    bool later_;
};

// Starts the request and stores its answer when it comes. The request is a by-value parameter and
// so lives in the coroutine's frame while it is awaited; `answer` is only a reference and must
// outlive the coroutine.
Detached Keep(Async<HttpAnswer> request, std::optional<HttpAnswer>& answer) {
    answer = co_await request;
}

HttpReply Status(int status, std::string body = "{}") {
    return {status, std::move(body), false};
}
// Differs from Lost only in the last field: here the request surely never reached the server, so
// even a commit may be sent again.
HttpReply Refused() {
    return {0, "", true};
}
HttpReply Lost() {
    return {0, "", false};
}

// One script and what must come of it. Pauses holds the wait before each resend, so it is one
// shorter than Sends, and a Status of 0 means that no HTTP answer came.
struct RetryCase {
    const char* What;
    HttpConnection::Resend Resend;
    std::deque<HttpReply> Replies;
    std::size_t Sends;
    std::vector<std::chrono::milliseconds> Pauses;
    int Status;
};

// The parameter is the exchange's `later`: false answers inside the call, true from the queue.
class HttpConnectionRetryTest : public ::testing::TestWithParam<bool> {};

TEST_P(HttpConnectionRetryTest, TheSameRequestsGoOutAndTheSameAnswerComesBack) {
    using R = HttpConnection::Resend;
    // Three attempts are the limit, with 200 ms and then 400 ms between them, and the third
    // failure is the answer as it stands. The OnlyIfUnsent cases that must not be repeated still
    // have a 201 waiting in the script, so a wrong resend would change both the count and the
    // status.
    const std::vector<RetryCase> cases = {
        {"busy, then answered", R::Safe, {Status(503), Status(200)}, 2, {200ms}, 200},
        {"asked to wait three times", R::Safe, {Status(429), Status(429), Status(429)}, 3, {200ms, 400ms}, 429},
        {"refused each time", R::Safe, {Refused(), Refused(), Refused()}, 3, {200ms, 400ms}, 0},
        {"a safe request lost on the way", R::Safe, {Lost(), Status(200)}, 2, {200ms}, 200},
        {"a commit surely unsent", R::OnlyIfUnsent, {Refused(), Status(201)}, 2, {200ms}, 201},
        {"a commit that may have arrived", R::OnlyIfUnsent, {Lost(), Status(201)}, 1, {}, 0},
        {"a commit broken under way", R::OnlyIfUnsent, {Status(503), Status(201)}, 1, {}, 503},
        {"refused for good", R::Safe, {Status(400, R"({"error":"bad"})")}, 1, {}, 400},
    };
    const bool later = GetParam();
    for (const RetryCase& c : cases) {
        auto log = std::make_shared<ExchangeLog>();
        HttpConnection connection("http://127.0.0.1:1", std::make_unique<ScriptedExchange>(log, c.Replies, later));
        connection.SetToken("secret");
        std::optional<HttpAnswer> answer;
        Keep(connection.Post("/v1/x", {{"n", 1}}, c.Resend), answer);
        // With `later` set, the first reply still waits in Due, so the coroutine is suspended and
        // `answer` is empty until RunDue.
        EXPECT_EQ(answer.has_value(), !later) << c.What << ": answered inside the call only by a blocking exchange";
        log->RunDue();
        ASSERT_TRUE(answer) << c.What;
        EXPECT_EQ(answer->Status, c.Status) << c.What;
        EXPECT_EQ(log->Sent.size(), c.Sends) << c.What;
        EXPECT_EQ(log->Pauses, c.Pauses) << c.What;
        // Every attempt must carry the whole request again, token and body included, not just the
        // first.
        for (const HttpRequest& sent : log->Sent) {
            EXPECT_EQ(sent.Method, "POST");
            EXPECT_EQ(sent.Token, "secret");
            EXPECT_EQ(sent.Body, R"({"n":1})");
        }
    }
}

TEST_P(HttpConnectionRetryTest, AnAnswerThatIsNoJsonObjectReadsAsAnEmptyOne) {
    auto log = std::make_shared<ExchangeLog>();
    HttpConnection connection("http://127.0.0.1:1",
                              std::make_unique<ScriptedExchange>(log, std::deque{Status(200, "[1,")}, GetParam()));
    std::optional<HttpAnswer> answer;
    Keep(connection.Get("/v1/x"), answer);
    log->RunDue();
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->Ok());
    // The body "[1," is broken JSON, yet the status of 200 still makes the answer Ok; callers can
    // look up fields in an empty object without checking its type first.
    EXPECT_EQ(answer->Body, nlohmann::json::object());
    EXPECT_FALSE(log->Sent.at(0).HasBody);
}

// An exchange on a clock of its own: each attempt takes `attempt`, each pause what it was asked.
class TimedExchange : public HttpExchange {
public:
    TimedExchange(std::shared_ptr<ExchangeLog> log, std::shared_ptr<std::chrono::steady_clock::time_point> now,
                  std::chrono::milliseconds attempt, HttpReply reply)
        : log_(std::move(log)), now_(std::move(now)), attempt_(attempt), reply_(std::move(reply)) {}
    void Send(HttpRequest request, std::function<void(HttpReply)> done) override {
        // The request is logged before the clock moves, so its TimeLeft is what the connection
        // reckoned at the start of the attempt.
        log_->Sent.push_back(std::move(request));
        *now_ += attempt_;
        done(reply_);
    }
    void Pause(std::chrono::milliseconds pause, std::function<void(bool)> done) override {
        log_->Pauses.push_back(pause);
        *now_ += pause;
        done(true);
    }

private:
    std::shared_ptr<ExchangeLog> log_;
    std::shared_ptr<std::chrono::steady_clock::time_point> now_;
    std::chrono::milliseconds attempt_;
    HttpReply reply_;
};

// All attempts of a request share its 15 s: each is told what is left, and a pause that would
// leave nothing (the server's Retry-After included) ends the request instead.
TEST(HttpConnectionDeadlineTest, EveryAttemptFitsInTheRequestsTimeAndALongRetryAfterEndsIt) {
    // Used for every attempt of its case, so the server asks for ten seconds each time.
    HttpReply asksForTen = Status(503);
    asksForTen.RetryAfter = 10s;
    struct Case {
        const char* What;
        std::chrono::milliseconds Attempt;
        HttpReply Reply;
        std::vector<std::chrono::milliseconds> Left, Pauses;
    };
    // First case: 15000 - 5000 - 200 = 9800, then 9800 - 5000 - 400 = 4400. Second: the 10 s asked
    // for replace the 200 ms backoff and leave 5000, into which another 10 s do not fit. Third:
    // 15000 - 7400 - 200 = 7400, and the second attempt uses all of that up, so no pause follows.
    const Case cases[] = {
        {"attempts that each end at their deadline", 5000ms, Lost(), {15000ms, 9800ms, 4400ms}, {200ms, 400ms}},
        {"a Retry-After longer than the backoff", 0ms, asksForTen, {15000ms, 5000ms}, {10000ms}},
        {"attempts that leave no time to pause", 7400ms, Lost(), {15000ms, 7400ms}, {200ms}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        auto log = std::make_shared<ExchangeLog>();
        // The clock starts at the epoch and is shared by the exchange, which moves it, and the
        // connection, which reads it. Only differences count, and the test takes no real time.
        auto now = std::make_shared<std::chrono::steady_clock::time_point>();
        HttpConnection connection("http://127.0.0.1:1", std::make_unique<TimedExchange>(log, now, c.Attempt, c.Reply),
                                  [now] { return *now; });
        std::optional<HttpAnswer> answer;
        Keep(connection.Get("/v1/x"), answer);
        ASSERT_TRUE(answer);
        std::vector<std::chrono::milliseconds> left;
        for (const HttpRequest& sent : log->Sent) left.push_back(sent.TimeLeft);
        EXPECT_EQ(left, c.Left);
        EXPECT_EQ(log->Pauses, c.Pauses);
    }
}

// An answer past the cap is refused unread, is not asked again, and is said on the game's log.
TEST(HttpConnectionDeadlineTest, AnAnswerTooLargeFailsAtOnceWithALineForTheGamesLog) {
    auto log = std::make_shared<ExchangeLog>();
    HttpReply flood;
    flood.TooLarge = true;
    HttpConnection connection("http://127.0.0.1:1", std::make_unique<ScriptedExchange>(log, std::deque{flood}, false));
    std::optional<HttpAnswer> answer;
    Keep(connection.Get("/v1/x"), answer);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->Status, 0);
    EXPECT_EQ(log->Sent.size(), 1u);
    std::vector<std::string> reports = connection.TakeReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("longer than 91477 bytes"), std::string::npos) << reports[0];
    // Taking the reports also empties them, so a line is not logged twice.
    EXPECT_TRUE(connection.TakeReports().empty());
}

INSTANTIATE_TEST_SUITE_P(Exchanges, HttpConnectionRetryTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "AnsweredLater" : "AnsweredInsideTheCall"; });

// The first request holds the line by keeping its `finished` callback; the other two call theirs
// at once, so both run in turn inside finishFirst().
TEST(RequestLineTest, EachRequestStartsOnlyOnceTheOneBeforeHasFinished) {
    auto line = std::make_shared<RequestLine>();
    std::vector<std::string> order;
    std::function<void()> finishFirst;
    line->Run([&](std::function<void()> finished) {
        order.push_back("first starts");
        finishFirst = std::move(finished);
    });
    line->Run([&](std::function<void()> finished) {
        order.push_back("second starts");
        finished();
    });
    line->Run([&](std::function<void()> finished) {
        order.push_back("third starts");
        finished();
    });
    EXPECT_EQ(order, std::vector<std::string>{"first starts"});
    finishFirst();
    EXPECT_EQ(order, (std::vector<std::string>{"first starts", "second starts", "third starts"}));
}

// All the requests are queued behind a first one that is held, then released by a single call. If
// each finish started the next from within itself, the calls would nest 200000 deep and exhaust
// the stack; the line has to loop instead.
TEST(RequestLineTest, ManyRequestsFinishedInsideTheirStartDoNotDeepenTheStack) {
    constexpr int Many = 200000;
    auto line = std::make_shared<RequestLine>();
    std::function<void()> finishFirst;
    line->Run([&](std::function<void()> finished) { finishFirst = std::move(finished); });
    int ran = 0;
    for (int i = 0; i < Many; ++i) {
        line->Run([&](std::function<void()> finished) {
            ++ran;
            finished();
        });
    }
    finishFirst();
    EXPECT_EQ(ran, Many);
}

}  // namespace
}  // namespace hd
