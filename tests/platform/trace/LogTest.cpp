// The error channel: the game's thread gets a trace event with the line; another thread only stderr.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/trace/Log.h"
#include "platform/trace/Trace.h"

namespace hd {
namespace {

// Checks where one error call ends up depending on the calling thread: ErrorEvents listens to the
// trace for as long as it lives and keeps the text of each error event, to be compared with the
// captured stderr.
class ErrorEvents {
public:
    ErrorEvents()
        : id_(Trace::AddListener([this](std::string_view event, const TraceFields& record) {
              if (event == "error") Lines.push_back(record["what"]);
          })) {}
    // The listener captures this, so it has to be removed before Lines is destroyed.
    ~ErrorEvents() { Trace::RemoveListener(id_); }
    std::vector<std::string> Lines;

private:
    int id_;
};

TEST(LogTest, TheGameThreadsErrorIsTracedWithItsLine) {
    ErrorEvents errors;
    testing::internal::CaptureStderr();
    Log::Error("sprites: cannot read the manifest m.json");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "sprites: cannot read the manifest m.json\n");
    EXPECT_EQ(errors.Lines, std::vector<std::string>{"sprites: cannot read the manifest m.json"});
}

TEST(LogTest, AnotherThreadsErrorGoesToStderrOnly) {
    ErrorEvents errors;
    testing::internal::CaptureStderr();
    // Joined before stderr is read, so the line has been written by then.
    std::thread([] { Log::Error("services: the store stayed locked"); }).join();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "services: the store stayed locked\n");
    EXPECT_TRUE(errors.Lines.empty());
}

}  // namespace
}  // namespace hd
