// Timed sequences: first step inside the starting call, waits on the game clock, end with the owner.
#include <gtest/gtest.h>

#include <vector>

#include "platform/scene/World.h"

namespace hd {
namespace {

// Runs a three-step sequence that logs the game clock at each step, and checks when the steps
// happen. The first step runs inside StartSequence, and later ones resume from World::Frame, at
// most one a frame. The log pointer must be set before the sequence starts, as the steps write
// through it unchecked.
class Runner : public ComponentBase<Runner> {
public:
    std::vector<double>* log = nullptr;
    Sequence Steps() {
        log->push_back(Clock::Now());
        co_await WaitSeconds{1.0};
        log->push_back(Clock::Now());
        co_await NextFrame{};
        log->push_back(Clock::Now());
    }
};

TEST(SequenceTest, FirstStepRunsInsideTheStartingCallThenWaitsOnTheClock) {
    World world;
    world.GameClock().SetFixedStep(0.25);
    std::vector<double> log;
    Runner& r = world.Create("r").Add<Runner>();
    r.log = &log;
    world.Frame(0);
    r.StartSequence(r.Steps());
    ASSERT_EQ(log.size(), 1u) << "the first step ran at once";
    EXPECT_DOUBLE_EQ(log[0], 0.25);
    // Started at 0.25, the one second wait ends at 1.25, four frames on. Eight frames leave room
    // to show that nothing more is logged.
    for (int i = 0; i < 8; ++i) world.Frame(0);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_DOUBLE_EQ(log[1], 1.25);
    EXPECT_DOUBLE_EQ(log[2], 1.5) << "a zero wait resumes in the next frame";
    EXPECT_EQ(world.Sequences().Count(), 0u);
}

TEST(SequenceTest, ZeroWaitNeverResumesInTheSameFrame) {
    World world;
    world.GameClock().SetFixedStep(0.1);
    std::vector<double> log;
    Runner& r = world.Create("r").Add<Runner>();
    r.log = &log;
    world.GameClock().SetFixedStep(2.0);
    world.Frame(0);
    r.StartSequence(r.Steps());
    // The step of 2 seconds passes the wait at once, yet NextFrame still holds back the third
    // entry.
    world.Frame(0);
    EXPECT_EQ(log.size(), 2u) << "one resume per frame even when the wait is long past";
}

TEST(SequenceTest, SequenceEndsWithItsOwner) {
    World world;
    world.GameClock().SetFixedStep(0.5);
    std::vector<double> log;
    SceneObject& owner = world.Create("owner");
    Runner& r = owner.Add<Runner>();
    r.log = &log;
    r.StartSequence(r.Steps());
    world.Destroy(owner);
    // Six frames make 3 seconds, well past the wait, so a surviving sequence would have logged
    // again.
    for (int i = 0; i < 6; ++i) world.Frame(0);
    EXPECT_EQ(log.size(), 1u);
    EXPECT_EQ(world.Sequences().Count(), 0u);
}

}  // namespace
}  // namespace hd
