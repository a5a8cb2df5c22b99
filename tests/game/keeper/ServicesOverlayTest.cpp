// The local provider's screens over the real menu: achievements, the board, the back key, the
// backdrop and the signed-out screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "game/keeper/KeeperTestKit.h"
#include "platform/services/CompletionQueue.h"
#include "platform/services/LocalScreens.h"
#include "platform/services/LocalServices.h"
#include "platform/services/ServicesOverlay.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiTestKit.h"
#include "profile/GPGSIds.h"
#include "profile/SaveAndLoad.h"
#include "profile/ServicesCatalogue.h"
#include "support/TestWorld.h"

namespace hd {
namespace {

using Names = std::vector<std::string>;

// Runs the real menu on a LocalServices provider with its own database file, and looks at the
// screens that ServicesOverlay puts over it. Requests go from the menu through
// SaveAndLoad::Services to the provider, whose thread answers through the completion queue. The
// queue is a system of the world, so answers arrive only while frames run, and a test must call
// Settle before it reads stored data. An open screen is a root object named Services, and the
// tests find its rows by path below that.
class OverlayTest : public ::testing::Test {
protected:
    // Wires the provider before the menu scene loads, because the menu's sign-in must already meet
    // it. The catalogue and the boards are set first, so the screens have titles and rows to show.
    // With offline true the menu still opens, but signed out.
    void Start(bool offline) {
        local_.emplace((t.dataDir / "services.sqlite").string(), queue_, 0.0, offline);
        local_->SetCatalogue(AchievementCatalogue());
        local_->SetBoards(BoardCatalogue());
        screens_.emplace(*local_);
        overlay_.emplace(t.world, *screens_);
        t.world.AddSystem(&*overlay_);
        t.world.AddSystem(&queue_);
        SaveAndLoad::Services = &*local_;
        t.world.LoadSceneNow(0);
        Settle();
        ASSERT_TRUE(Shown(t, "Canvas/Main"));
    }
    // Runs frames until the store's thread has answered everything asked of it, and one more for
    // the screen to show what it read.
    void Settle() {
        // The deadline uses real time because the store's thread does not follow the game clock.
        // If answers never come, the wait ends after ten seconds and the test's own checks fail,
        // instead of the run hanging.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        do {
            t.Frames(1);
            // Frames alone could spin through without giving the store's thread time to work.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } while (queue_.Pending() > 0 && std::chrono::steady_clock::now() < giveUp);
        t.Frames(1);
    }
    void TearDown() override {
        // The world holds plain pointers to its systems and outlives them here, so they are taken
        // out before the members are destroyed. The overlay is empty if Start never got as far as
        // creating it.
        if (overlay_) t.world.RemoveSystem(&*overlay_);
        t.world.RemoveSystem(&queue_);
    }
    // The key is down for one frame and up for the next, so a second call counts as a new press
    // and not as the same key still held.
    void BackKey() {
        t.world.GetInput().KeyDown(Key::Back);
        t.Frames(1);
        t.world.GetInput().KeyUp(Key::Back);
        t.Frames(1);
    }
    bool Open() const { return t.world.Find("Services") != nullptr; }

    // The order of these members is their lifetime. Each is built from ones above it, and
    // destruction runs from the bottom up: the overlay goes before its screens, the screens before
    // the provider, and the provider before the queue it answers into.
    TestWorld t;
    CompletionQueue queue_;
    std::optional<LocalServices> local_;
    std::optional<LocalScreens> screens_;
    std::optional<ServicesOverlay> overlay_;
};

TEST_F(OverlayTest, AchievementsListEveryTitleDescriptionAndState) {
    Start(false);
    SaveAndLoad::UnlockAchievement(GPGSIds::achievement_survivalist);
    SaveAndLoad::UnlockAchievement(GPGSIds::achievement_treasure_pile);
    t.Press("Canvas/Main/Achievements");
    // This waits for the two unlocks as well as for the list, since all of them pass through the
    // store's thread.
    Settle();
    ASSERT_TRUE(Open());
    for (const AchievementInfo& a : AchievementCatalogue()) {
        std::string row = "Services/Panel/" + a.Id;
        std::string line = TextOf(t, row), state = TextOf(t, row + "/State");
        EXPECT_NE(line.find(a.Title), std::string::npos) << line;
        EXPECT_NE(line.find(a.Description), std::string::npos) << line;
        bool unlocked = a.Id == GPGSIds::achievement_survivalist || a.Id == GPGSIds::achievement_treasure_pile;
        // The capital U matters: a locked row must not contain "Unlocked".
        EXPECT_EQ(state.find("Unlocked") != std::string::npos, unlocked) << a.Id << ": " << state;
        // "ocked" is the shared end of Locked and Unlocked, so a row with an empty state fails
        // here even when it is rightly not unlocked.
        EXPECT_NE(state.find("ocked"), std::string::npos) << a.Id << ": " << state;
    }
}

TEST_F(OverlayTest, BackKeyClosesItAndReachesNothingBehind) {
    Start(false);
    t.Press("Canvas/Main/Achievements");
    // One frame is enough, because the screen opens before its data has been read.
    t.Frames(1);
    ASSERT_TRUE(Open());
    BackKey();
    EXPECT_FALSE(Open());
    EXPECT_FALSE(t.world.QuitRequested()) << "the back key on the main panel would quit";
    EXPECT_TRUE(Shown(t, "Canvas/Main"));
    // The same key now does what the overlay kept from the menu the first time, which shows that
    // the first press was taken and not merely delayed.
    BackKey();
    EXPECT_TRUE(t.world.QuitRequested()) << "once closed, the back key reaches the menu again";
}

TEST_F(OverlayTest, BoardShowsTopTimesWithOneDecimalAndMarksTheBest) {
    Start(false);
    // Scores are tenths of a second, so 1234 reads 123.4 s and 78 reads 7.8 s. They are added out
    // of order, so the board has to sort them with the longest time first.
    for (int64_t score : {456, 1234, 600, 78}) {
        SaveAndLoad::AddScoreToLeaderboard(GPGSIds::leaderboard_survival_times, score);
    }
    t.Press("Canvas/Main/Leaderboards");
    Settle();
    ASSERT_TRUE(Open());
    Names rows;
    // The search goes one rank beyond the four scores, so a surplus row would show up in the
    // count.
    for (int rank = 1; rank <= 5; ++rank) {
        if (t.world.Find("Services/Panel/Rank " + std::to_string(rank))) {
            rows.push_back(TextOf(t, "Services/Panel/Rank " + std::to_string(rank)));
        }
    }
    ASSERT_EQ(rows.size(), 4u);
    const Names times = {"1.   123.4 s", "2.   60.0 s", "3.   45.6 s", "4.   7.8 s"};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_NE(rows[i].find(times[i]), std::string::npos) << rows[i];
        // Only the first row may carry the mark, since all four scores belong to the same player.
        EXPECT_EQ(rows[i].find("your best") != std::string::npos, i == 0) << rows[i];
    }

    // While open it takes every touch: a press where Play lies starts no run.
    Vec2 play = t.world.Find("Canvas/Main/Play")->Get<RectTransform>()->WorldRect().Center();
    // A full tap, down and up on separate frames, at the point where Play would take it if nothing
    // lay above.
    t.world.GetInput().FingerDown(5, play);
    t.Frames(1);
    t.world.GetInput().FingerUp(5);
    t.Frames(2);
    EXPECT_EQ(t.world.SceneIndex(), 0);
    EXPECT_TRUE(Open());
    t.Press("Services/Close");
    EXPECT_FALSE(Open());
}

// The screen is drawn over the menu, so nothing of the menu may show through it as ghost text.
TEST_F(OverlayTest, AnOpaqueBackdropOverTheWholeScreenHidesTheMenuBehind) {
    Start(false);
    t.Press("Canvas/Main/Achievements");
    t.Frames(1);
    ASSERT_TRUE(Open());
    Rect screen = t.world.Find("Canvas")->Get<RectTransform>()->WorldRect();
    Rect backdrop = t.world.Find("Services/Backdrop")->Get<RectTransform>()->WorldRect();
    // Two opposite corners are enough for a rectangle. The far one is taken one unit in, so the
    // check does not depend on whether Contains counts the edge itself.
    EXPECT_TRUE(backdrop.Contains({screen.x, screen.y}) &&
                backdrop.Contains({screen.x + screen.w - 1, screen.y + screen.h - 1}));
    uitest::RecordingPainter painter;
    UiSystem::Paint(painter);
    const std::vector<std::string>& calls = painter.Calls;
    // The painter records its calls in drawing order. The cover is the rectangle with the
    // backdrop's exact bounds and a colour whose last part, the alpha, is 1.
    auto cover = std::find_if(calls.begin(), calls.end(), [&](const std::string& c) {
        return c.starts_with("rect " + uitest::Format(backdrop) + " ") && c.ends_with(",1)");
    });
    ASSERT_NE(cover, calls.end()) << "no opaque backdrop painted";
    for (const char* behind : {"text HARROWDUSK", "text Play", "text Options"}) {
        auto at = std::find_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.starts_with(behind); });
        ASSERT_NE(at, calls.end()) << behind;
        // The menu's texts are still painted, so what hides them is order alone: an earlier call
        // lies beneath a later one.
        EXPECT_LT(at, cover) << behind << " is painted over the backdrop";
    }
}

class SignedOutOverlayTest : public OverlayTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(SignedOutOverlayTest, SaysSoAndOffersNothingElse) {
    Start(true);
    t.Press(std::string("Canvas/Main/") + GetParam());
    t.Frames(1);
    ASSERT_TRUE(Open());
    EXPECT_NE(TextOf(t, "Services/Panel/Signed Out").find("not signed in"), std::string::npos);
    // No achievement row, no rank and no notice of an empty board may appear, because being signed
    // out is a different state from having no scores. Close must remain as the way out.
    for (const AchievementInfo& a : AchievementCatalogue()) EXPECT_EQ(t.world.Find("Services/Panel/" + a.Id), nullptr);
    EXPECT_EQ(t.world.Find("Services/Panel/Rank 1"), nullptr);
    EXPECT_EQ(t.world.Find("Services/Panel/Empty"), nullptr);
    EXPECT_NE(t.world.Find("Services/Close"), nullptr);
}

// Each value is the last part of a button's path on the main panel, so both ways into the overlay
// are tried.
INSTANTIATE_TEST_SUITE_P(Screens, SignedOutOverlayTest, ::testing::Values("Achievements", "Leaderboards"));

}  // namespace
}  // namespace hd
