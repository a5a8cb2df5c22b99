// The HTTP provider against what may answer in place of the server (a box of the test's own on
// loopback): a proxy's refusal of the token, a server that drips its answer or floods it, and the
// quit while a request is under way.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>

#include "HttpBox.h"
#include "platform/services/HttpExchange.h"
#include "platform/services/HttpServices.h"
#include "platform/services/TokenFile.h"
#include "platform/trace/Trace.h"

namespace hd {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Wall = std::chrono::steady_clock;

const std::string KeptToken(64, 'c');
const std::string NewToken(64, 'd');
const std::string SignedUp = HttpBox::Answer(201, R"({"player": 2, "token": ")" + NewToken + "\"}");

bool CarriesToken(const std::string& request) {
    return request.find("Authorization: Bearer ") != std::string::npos;
}

std::string ReadText(const fs::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class HttpLimitsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("hd-limits-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        listener = Trace::AddListener([this](std::string_view event, const TraceFields& record) {
            if (event == "error") errors.push_back(record["what"].get<std::string>());
        });
    }
    void TearDown() override {
        Trace::RemoveListener(listener);
        fs::remove_all(dir);
    }
    std::unique_ptr<HttpServices> Device(const HttpBox& box) {
        auto device = std::make_unique<HttpServices>(ServerAddress{box.Url(), ""}, Token().string(), queue, 0.0);
        device->Configure(ClientConfig{true});
        return device;
    }
    fs::path Token() const { return dir / "token"; }
    // The sign-in's answer, delivered on this (the game's) thread.
    bool SignIn(HttpServices& device) {
        std::optional<bool> ok;
        device.Authenticate([&](bool r) { ok = r; });
        queue.DeliverAll();
        return ok.value_or(false);
    }
    bool ErrorSays(const std::string& part) const {
        return std::ranges::any_of(errors, [&](const std::string& e) { return e.find(part) != std::string::npos; });
    }

    fs::path dir;
    CompletionQueue queue;
    std::vector<std::string> errors;
    int listener = 0;
};

// Only the server's own "unknown token" ends the device's identity; a 401 from anything else fails
// the sign-in and keeps the token for the next one.
TEST_F(HttpLimitsTest, ATokenIsDroppedOnlyOnTheServersOwnUnknownTokenAnswer) {
    struct Case {
        const char* What;
        std::string Refusal;
        bool Dropped;
    };
    const Case cases[] = {
        {"a captive portal's 401", HttpBox::Answer(401, R"({"error": "sign in to the network first"})"), false},
        {"a proxy's 401 with no body", HttpBox::Answer(401, ""), false},
        {"a 401 with another code", HttpBox::Answer(401, R"({"error": "x", "code": "expired"})"), false},
        {"busy, with the code", HttpBox::Answer(429, R"({"error": "x", "code": "unknown_token"})"), false},
        {"the server's unknown token", HttpBox::Answer(401, R"({"error": "unknown token", "code": "unknown_token"})"),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        fs::remove_all(dir);
        fs::create_directories(dir);
        errors.clear();
        ASSERT_TRUE(TokenFile(Token().string()).Write(KeptToken));
        HttpBox box([&](HttpBox::Connection& connection, const std::string& request) {
            connection.Send(CarriesToken(request) ? c.Refusal : SignedUp);
        });
        auto device = Device(box);
        EXPECT_EQ(SignIn(*device), c.Dropped) << "a dropped token signs up as a new player";
        EXPECT_EQ(ReadText(Token()), (c.Dropped ? NewToken : KeptToken) + "\n");
        EXPECT_EQ(fs::exists(dir / "token.refused"), c.Dropped);
        EXPECT_EQ(ReadText(dir / "token.refused"), c.Dropped ? KeptToken + "\n" : "");
        EXPECT_EQ(ErrorSays("set aside"), c.Dropped) << "a drop is an error event of the game's thread";
    }
}

// One byte a second: each attempt ends at its deadline and all of them within the request's.
TEST_F(HttpLimitsTest, AServerThatDripsItsAnswerFailsTheRequestWithinItsDeadline) {
    HttpBox box([](HttpBox::Connection& connection, const std::string&) { connection.Drip(SignedUp, 1s); });
    auto device = Device(box);
    const auto start = Wall::now();
    EXPECT_FALSE(SignIn(*device));
    const auto took = Wall::now() - start;
    EXPECT_LE(took, HttpLimits::Request + 1s);
    EXPECT_GE(took, HttpLimits::Request - 1s) << "a sign-in that never arrived is tried again while there is time";
    EXPECT_EQ(box.Connections(), 3u);
    EXPECT_FALSE(fs::exists(Token()));
}

// The quit: the request under way is cut and those still queued are dropped, with a line that says so.
TEST_F(HttpLimitsTest, ClosingWhileARequestDripsEndsAtOnceAndDropsWhatIsQueued) {
    HttpBox box([](HttpBox::Connection& connection, const std::string&) { connection.Drip(SignedUp, 1s); });
    auto device = Device(box);
    device->Authenticate(nullptr);
    device->ShowLeaderboardsScreen();
    device->ShowAchievementsScreen();
    for (auto giveUp = Wall::now() + 5s; box.Connections() == 0 && Wall::now() < giveUp;)
        std::this_thread::sleep_for(1ms);
    ASSERT_EQ(box.Connections(), 1u);
    testing::internal::CaptureStderr();
    const auto start = Wall::now();
    device.reset();
    const auto took = Wall::now() - start;
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_LT(took, 1s);
    EXPECT_NE(said.find("services requests: 2 still queued at the quit, dropped"), std::string::npos) << said;
    EXPECT_EQ(box.Connections(), 1u) << "nothing more went out";
}

// The cap is the server's own body limit: an answer up to it is read, one past it is given up
// while it is read, whether its length is stated or it runs until the connection closes.
TEST_F(HttpLimitsTest, AnAnswerPastTheCapIsGivenUpWhileItIsRead) {
    constexpr std::size_t Flood = 100u << 20;
    // Far below the flood: what the sockets' buffers hold.
    constexpr std::size_t MostReadOfAFlood = 16u << 20;
    const std::string head = "HTTP/1.1 201 Box\r\nContent-Type: application/json\r\n";
    auto padded = [](std::size_t size) {
        std::string body = R"({"player": 2, "token": ")" + NewToken + "\"}";
        return body + std::string(size - body.size(), ' ');
    };
    struct Case {
        const char* What;
        std::function<void(HttpBox::Connection&)> Answer;
        bool SignedIn;
    };
    const std::vector<Case> cases = {
        {"at the cap",
         [&](HttpBox::Connection& c) { c.Send(HttpBox::Answer(201, padded(HttpLimits::MaxAnswerBytes))); }, true},
        {"a byte past it",
         [&](HttpBox::Connection& c) { c.Send(HttpBox::Answer(201, padded(HttpLimits::MaxAnswerBytes + 1))); }, false},
        {"a flood of stated length",
         [&](HttpBox::Connection& c) {
             if (!c.Send(head + "Content-Length: " + std::to_string(Flood) + "\r\n\r\n")) return;
             const std::string chunk(1 << 16, ' ');
             for (std::size_t sent = 0; sent < Flood && c.Send(chunk);) sent += chunk.size();
         },
         false},
        {"a flood until the connection closes",
         [&](HttpBox::Connection& c) {
             if (!c.Send(head + "Connection: close\r\n\r\n")) return;
             const std::string chunk(1 << 16, ' ');
             for (std::size_t sent = 0; sent < Flood && c.Send(chunk);) sent += chunk.size();
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        fs::remove_all(Token());
        errors.clear();
        HttpBox box([&](HttpBox::Connection& connection, const std::string&) { c.Answer(connection); });
        auto device = Device(box);
        EXPECT_EQ(SignIn(*device), c.SignedIn);
        EXPECT_EQ(ErrorSays("longer than 91477 bytes"), !c.SignedIn) << "said on the game's thread";
        EXPECT_EQ(box.Connections(), 1u) << "the same answer would come again";
        device.reset();
        EXPECT_LT(box.BytesSent(), MostReadOfAFlood);
    }
}

}  // namespace
}  // namespace hd
