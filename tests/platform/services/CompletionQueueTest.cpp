// Completion delivery: due by the game clock of the call, after the updates, never reordered.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/services/CompletionQueue.h"

namespace hd {
namespace {

// Runs a hook from inside the world's frame update, so that a test can post at the moment game
// code would.
class Poster : public ComponentBase<Poster> {
public:
    std::function<void()> OnUpdate;
    void FrameUpdate() override {
        // Calling an empty std::function throws, and the hook stays empty until Run sets it.
        if (OnUpdate) OnUpdate();
    }
};

struct Delivery {
    std::string Name;
    uint64_t Frame;
    bool operator==(const Delivery&) const = default;
};

class CompletionQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Frame n stands at n * 0.25 s, whatever time the test run really takes. Quarters are
        // exact in binary, so a completion due on a frame's very time is not missed by rounding.
        world.GameClock().SetFixedStep(0.25);
        world.AddSystem(&queue);
        poster = &world.Create("poster").Add<Poster>();
    }
    // Posts `name` with `latency` from the updates of frame `frame`.
    void PostAt(uint64_t frame, std::string name, double latency) {
        script[frame].push_back({std::move(name), latency});
    }
    void Run(int frames) {
        poster->OnUpdate = [this] {
            // Looking up a frame with no posts adds an empty list to the script, and the loop does
            // nothing.
            for (auto& [name, latency] : script[Clock::FrameNumber()]) Post(name, latency);
        };
        for (int i = 0; i < frames; ++i) world.Frame(0);
    }
    void Post(const std::string& name, double latency) {
        // The name is captured by copy because the callback runs after Post has returned; the
        // frame number is read on delivery, not on posting.
        queue.Post(latency, [this, name] { delivered.push_back({name, Clock::FrameNumber()}); });
    }

    // Declared before the world, which is given its address, so that the world is destroyed first.
    CompletionQueue queue;
    World world;
    Poster* poster = nullptr;
    std::map<uint64_t, std::vector<std::pair<std::string, double>>> script;
    std::vector<Delivery> delivered;
};

TEST_F(CompletionQueueTest, DueAtTheClockOfTheCallPlusTheLatency) {
    struct Case {
        double latency;
        uint64_t frame;  // posted in frame 2, at 0.5 s
    };
    // A latency of 0.25 falls due at 0.75 s, exactly frame 3, and is delivered there; 0.26 falls
    // due at 0.76 s and has to wait for frame 4 at 1.0 s.
    for (Case c : {Case{0, 2}, Case{0.25, 3}, Case{0.26, 4}, Case{1.0, 6}}) {
        delivered.clear();
        script.clear();
        SCOPED_TRACE(c.latency);
        PostAt(world.GameClock().Frame() + 2, "x", c.latency);
        // The world runs on from case to case, so frames are counted from here. Eight frames are
        // enough for the longest case, which needs six.
        uint64_t start = world.GameClock().Frame();
        Run(8);
        ASSERT_EQ(delivered.size(), 1u);
        EXPECT_EQ(delivered[0].Frame - start, c.frame);
    }
}

TEST_F(CompletionQueueTest, NeverOvertakesAnEarlierCall) {
    PostAt(1, "slow", 0.5);    // due 0.75: frame 3
    PostAt(1, "quick", 0);     // due at once, but waits behind "slow"
    PostAt(2, "slower", 1.0);  // due 1.5: frame 6
    PostAt(4, "late", 0);      // posted after "slower" and waits for it
    Run(8);
    std::vector<Delivery> expected = {{"slow", 3}, {"quick", 3}, {"slower", 6}, {"late", 6}};
    EXPECT_EQ(delivered, expected);
    EXPECT_EQ(queue.Pending(), 0u);
}

TEST_F(CompletionQueueTest, CompletionQueuedByACompletionWaitsForALaterFrame) {
    // Posted before any frame has run, so "outer" arrives in frame 1, at 0.25 s. "inner" is due at
    // that same moment yet comes in frame 2, while "inner-later" is due at 0.75 s, which is frame
    // 3.
    queue.Post(0, [this] {
        delivered.push_back({"outer", Clock::FrameNumber()});
        Post("inner", 0);
        Post("inner-later", 0.5);
    });
    Run(4);
    std::vector<Delivery> expected = {{"outer", 1}, {"inner", 2}, {"inner-later", 3}};
    EXPECT_EQ(delivered, expected);
}

TEST_F(CompletionQueueTest, DeliverAllIgnoresTheClockButNotWhatItQueues) {
    // No frame runs in this test, so deliveries carry frame 0. What "far" posts while being
    // delivered stays in the queue, which leaves one pending.
    queue.Post(100, [this] {
        delivered.push_back({"far", Clock::FrameNumber()});
        Post("queued by far", 0);
    });
    Post("farther", 200);
    EXPECT_EQ(queue.Pending(), 2u);
    queue.DeliverAll();
    std::vector<Delivery> expected = {{"far", 0}, {"farther", 0}};
    EXPECT_EQ(delivered, expected);
    EXPECT_EQ(queue.Pending(), 1u);
}

// An answer still being worked out elsewhere holds back everything called after it, due or not.
TEST_F(CompletionQueueTest, AnAnswerNotReadyHoldsBackLaterCallsUntilItIs) {
    bool ready = false;
    queue.Post(
        0,
        [this] {
            delivered.push_back({"worked out", Clock::FrameNumber()});
        },
        CompletionQueue::Worked{[&] { return ready; }, nullptr, std::chrono::seconds(1)});
    // With no latency this would arrive in frame 1, were it not queued behind the unready answer.
    Post("quick", 0);
    Run(3);
    EXPECT_TRUE(delivered.empty()) << "due, but not ready";
    ready = true;
    Run(1);
    // Frame 4 is the first to find the answer ready, and it delivers both, in the order they were
    // posted.
    std::vector<Delivery> expected = {{"worked out", 4}, {"quick", 4}};
    EXPECT_EQ(delivered, expected);
}

}  // namespace
}  // namespace hd
