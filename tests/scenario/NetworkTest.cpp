// The real game against a server that drips its answers a byte a second: the start still reaches
// the menu, on the local file, and one stop signal ends the game at once.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "GameRun.h"
#include "HttpBox.h"
#include "platform/services/HttpExchange.h"

namespace hd {
namespace {

using namespace std::chrono_literals;
using Wall = std::chrono::steady_clock;

// Far longer than any of the game's limits.
constexpr auto DripPause = 1s;
const std::string Dripped = HttpBox::Answer(201, R"({"player": 2, "token": ")" + std::string(64, 'd') + "\"}");

std::vector<std::string> Against(const HttpBox& box) {
    return {"--services", box.Url()};
}

TEST(NetworkTest, AServerThatDripsFailsTheSignInWithinItsDeadlineAndTheMenuShows) {
    HttpBox box([](HttpBox::Connection& connection, const std::string&) { connection.Drip(Dripped, DripPause); });
    GameRunner device;
    const auto start = Wall::now();
    GameRun run = device.Run("on load\n0.5 quit\n", Against(box));
    const auto took = Wall::now() - start;
    ASSERT_EQ(run.Status, 0) << run.Errors;
    EXPECT_EQ(run.Values("signin", "ok"), std::vector<std::string>{"false"});
    EXPECT_EQ(run.Values("load", "source"), std::vector<std::string>{"none"});
    EXPECT_LT(took, HttpLimits::Answer + 5s);
}

TEST(NetworkTest, OneStopSignalEndsTheGameWhileARequestDrips) {
    HttpBox box([](HttpBox::Connection& connection, const std::string&) { connection.Drip(Dripped, DripPause); });
    GameRunner device;
    GameRunner::Started started = device.Start("on load\n0.5 quit\n", Against(box));
    for (auto giveUp = Wall::now() + 10s; box.Connections() == 0 && Wall::now() < giveUp;)
        std::this_thread::sleep_for(1ms);
    ASSERT_EQ(box.Connections(), 1u) << "the sign-in is under way";
    ::kill(started.Pid, SIGTERM);
    const auto signalled = Wall::now();
    GameRun run = device.Finish(started, std::chrono::seconds(30));
    EXPECT_LT(Wall::now() - signalled, 3s) << "one signal, and the game is gone";
    ASSERT_EQ(run.Status, 0) << run.Errors;
    ASSERT_FALSE(run.Events.empty());
    EXPECT_EQ(run.Events.back()["ev"], "quit");
}

}  // namespace
}  // namespace hd
