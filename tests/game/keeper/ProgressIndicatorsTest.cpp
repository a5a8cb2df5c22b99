// The progress indicators: the sign-in dots and the saving text, across scene loads.
// Quarter-second frames keep the clock exact.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/keeper/KeeperTestKit.h"
#include "platform/scene/World.h"
#include "profile/SaveAndLoad.h"
#include "support/TestWorld.h"

namespace hd {
namespace {

using Names = std::vector<std::string>;

TEST(ProgressTest, SignInDotsStartAgainOnTheLoadingText) {
    TestWorld t;
    t.world.GameClock().SetFixedStep(0.25);
    t.world.LoadSceneNow(0);
    t.Frames(5);  // first frame at 0.25, dots at 0.75 and 1.25
    EXPECT_EQ(TextOf(t, "Canvas/Signing in text"), "Signing in..");
    t.services.DeliverNext();  // the sign-in succeeds
    EXPECT_EQ(TextOf(t, "Canvas/Signing in text"), "Loading cloud data!");
    Names shown;
    for (int i = 0; i < 4; ++i) {
        t.Frames(2);
        shown.push_back(TextOf(t, "Canvas/Signing in text"));
    }
    EXPECT_EQ(shown, (Names{"Loading cloud data!.", "Loading cloud data!..", "Loading cloud data!...",
                            "Loading cloud data!"}));
}

TEST(ProgressTest, SavingTextCountsDotsFromItsActivation) {
    TestWorld t;
    t.world.GameClock().SetFixedStep(0.25);
    t.StartMenu(true);
    while (t.world.GameClock().Time() < 9.75) t.Frames(1);
    t.Profile().Save();
    t.services.DeliverNext();  // the open: the indicator goes up before the frame at 10.0
    Names shown;
    for (int i = 0; i < 9; ++i) {
        t.Frames(1);
        shown.push_back(TextOf(t, "Canvas/Saving Text"));
    }
    EXPECT_DOUBLE_EQ(t.world.GameClock().Time(), 12.0);
    EXPECT_EQ(shown, (Names{"Saving", "Saving", "Saving.", "Saving.", "Saving..", "Saving..", "Saving...",
                            "Saving...", "Saving"}));
}

// Notes, at every drawn frame, whether the saving indicator is up.
class IndicatorProbe : public FrameSystem {
public:
    explicit IndicatorProbe(TestWorld& t) : t_(t) { t_.world.AddSystem(this); }
    ~IndicatorProbe() override { t_.world.RemoveSystem(this); }
    void Draw() override { (t_.world.SceneIndex() == 1 ? inRun : inMenu).push_back(SavingShown(t_)); }
    std::vector<bool> inMenu, inRun;

private:
    TestWorld& t_;
};

TEST(ProgressTest, ASceneLoadedWithNoWriteUnderWayNeverShowsTheIndicator) {
    TestWorld t;
    IndicatorProbe probe(t);
    t.StartMenu(true);
    t.StartRun();
    t.Frames(5);
    t.world.LoadScene(0);
    t.Frames(5);
    ASSERT_FALSE(probe.inRun.empty());
    EXPECT_EQ(std::count(probe.inRun.begin(), probe.inRun.end(), true), 0);
    EXPECT_EQ(std::count(probe.inMenu.begin(), probe.inMenu.end(), true), 0);
}

TEST(ProgressTest, AWriteStartedBeforeASceneLoadShowsInTheNewSceneUntilItsCommit) {
    TestWorld t;
    IndicatorProbe probe(t);
    t.StartMenu(true);
    t.Profile().Save();
    t.services.DeliverNext();  // the open; the commit stays out
    t.StartRun();
    t.Frames(5);
    EXPECT_EQ(probe.inRun, std::vector<bool>(probe.inRun.size(), true));
    t.services.DeliverNext();
    t.Frames(1);
    EXPECT_FALSE(probe.inRun.back());
}

}  // namespace
}  // namespace hd
