// Every control a thumb can meet, on every screen of the menu, the shop, the run, the pause and
// death panels and the game services' screens, found by walking the scene as it is shown: at
// least 7 mm tall on a 6.1-inch 19.5:9 phone, and no two overlapping, at every screen shape.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "platform/render/ScreenShape.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Scrollbar.h"
#include "platform/ui/TouchTargets.h"
#include "profile/SaveAndLoad.h"
#include "run/PlayerMovementNew.h"
#include "support/TestWorld.h"

namespace hd {
namespace {

struct Shape {
    const char* Name;
    float Width, Height;  // the output, in pixels
};

// The reference phone (2532 x 1170), then 16:9, 4:3 and 21:9.
void PrintTo(const Shape& shape, std::ostream* out) {
    *out << shape.Name;
}

// A second and a little more: the death panel's buttons become pressable after one.
constexpr double PanelSeconds = 1.2;

const Shape Shapes[] = {{"19.5:9", 2532, 1170}, {"16:9", 1920, 1080}, {"4:3", 2048, 1536}, {"21:9", 2520, 1080}};

class TouchTargetsTest : public ::testing::TestWithParam<Shape> {
protected:
    void SetUp() override {
        ScreenShape::SetCurrent(ScreenShape::ForOutput(GetParam().Width, GetParam().Height));
        Canvas::FitAll();
    }
    void TearDown() override { ScreenShape::SetCurrent(ScreenShape::ForOutput(1920, 1080)); }

    // Long enough for a panel's second to pass and, in wall time, for the local provider's store
    // to answer everything asked of it.
    void Settle() {
        t.RunFor(PanelSeconds);
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (t.game->completions.Pending() > 0 && std::chrono::steady_clock::now() < giveUp) {
            t.Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        t.Frames(1);
    }
    void StartMenu() {
        t.world.LoadSceneNow(0);
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!(SaveAndLoad::SaL && SaveAndLoad::SaL->Settled()) && std::chrono::steady_clock::now() < giveUp) {
            t.Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(SaveAndLoad::SaL && SaveAndLoad::SaL->Settled());
        Settle();
    }
    void Check(const std::string& screen) {
        Settle();
        std::string where = std::string(GetParam().Name) + " " + screen;
        EXPECT_GT(uitest::ExpectThumbSized(where, GetParam().Name == Shapes[0].Name), 0u)
            << where << " shows no control";
    }
    void PressAndCheck(const std::string& path, const std::string& screen) {
        t.Press(path);
        Check(screen);
    }

    TestWorld t{1, TestWorld::Provider::Local};
};

TEST_P(TouchTargetsTest, MenuOptionsAndShop) {
    StartMenu();
    Check("main menu");
    PressAndCheck("Canvas/Main/Options", "options");
    t.Press("Canvas/Options/Back");
    PressAndCheck("Canvas/Main/Shop", "shop");
    PressAndCheck("Canvas/Shop/ShopButtons/Skins", "skins");
    t.world.Find("Canvas/Shop/ShopSlider")->Get<Scrollbar>()->MoveByPlayer(1);
    Check("skins scrolled");
    t.Press("Canvas/Shop/Back");
    PressAndCheck("Canvas/Shop/ShopButtons/ZombieSkins", "zombie skins");
    t.Press("Canvas/Shop/Back");
    PressAndCheck("Canvas/Shop/ShopButtons/Abilities", "abilities");
}

TEST_P(TouchTargetsTest, ServicesScreens) {
    StartMenu();
    Settle();
    PressAndCheck("Canvas/Main/Achievements", "achievements");
    t.Press("Services/Close");
    PressAndCheck("Canvas/Main/Leaderboards", "leaderboard");
}

TEST_P(TouchTargetsTest, RunPauseAndDeathPanels) {
    StartMenu();
    t.Press("Canvas/Main/Play");
    t.Frames(1);
    PlayerMovementNew& run = t.Run();
    Check("run");
    t.world.GetInput().KeyDown(Key::Back);
    t.Frames(1);
    t.world.GetInput().KeyUp(Key::Back);
    Check("pause");
    t.Press("Canvas/DeathButtons/Resume");
    Settle();
    run.Death();
    Check("first death");
    t.Press("Canvas/DeathButtons/FreeRevive");
    Settle();
    run.Death();
    Check("second death");
}

INSTANTIATE_TEST_SUITE_P(Shapes, TouchTargetsTest, ::testing::ValuesIn(Shapes),
                         [](const ::testing::TestParamInfo<Shape>& info) {
                             std::string name = info.param.Name;
                             std::replace(name.begin(), name.end(), ':', '_');
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

}  // namespace
}  // namespace hd
