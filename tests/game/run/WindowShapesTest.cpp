// Windows of phone and tablet shapes, through SDL's own event path: SDL events pushed into a real
// window on the dummy video driver reach the joystick, the ability button, the corner pause and
// the menu buttons where they are drawn, and the picture fills the window edge to edge.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/input/EventPump.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/Renderer.h"
#include "platform/render/ScreenShape.h"
#include "platform/render/SdlColor.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "profile/SaveAndLoad.h"
#include "run/PlayerMovementNew.h"
#include "support/TestWorld.h"

namespace hd {
namespace {

struct Shape {
    const char* Name;
    int Width, Height;
    bool FullScreen = false;  // as --fullscreen starts
};

// 4:3 tablet, 16:9, a 19.5:9 phone, 21:9, and one wider than any phone, shown at 21:9 between bars.
const Shape Shapes[] = {{"4:3", 1024, 768}, {"16:9", 1280, 720}, {"19.5:9", 1280, 590},
                        {"21:9", 1260, 540}, {"32:9", 1280, 360}};

class WindowShapesTest : public ::testing::TestWithParam<Shape> {
protected:
    void SetUp() override {
        SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
        const Shape& shape = GetParam();
        ASSERT_TRUE(device.Open({.Width = shape.Width, .Height = shape.Height, .Fullscreen = shape.FullScreen}));
        renderer = std::make_unique<Renderer>(device);
        renderer->AddScreenLayer(0, [](Painter& painter) { UiSystem::Paint(painter); });
        t.world.AddSystem(renderer.get());
        pump = std::make_unique<EventPump>(t.world.GetInput(), device, AppEventHandlers{});
        t.StartMenu();
    }
    void TearDown() override {
        pump.reset();
        t.world.RemoveSystem(renderer.get());
        renderer.reset();
        device.Close();
    }

    // Where the screen is drawn in the window, in pixels, and the pixels per screen unit: all of
    // the window from 4:3 to 21:9, the screen holding 1920 x 1080 and growing on its long side;
    // beyond, 21:9 or 4:3 centred between bars.
    struct Placement {
        Rect Box;
        float Scale;
    };
    Placement Placed() const {
        float w = static_cast<float>(Width()), h = static_cast<float>(Height());
        float aspect = std::clamp(w / h, 4.0f / 3, 21.0f / 9);
        Vec2 size{std::max(1920.0f, 1080 * aspect), std::max(1080.0f, 1920 / aspect)};
        float scale = std::min(w / size.x, h / size.y);
        return {{(w - size.x * scale) / 2, (h - size.y * scale) / 2, size.x * scale, size.y * scale}, scale};
    }
    Rect Box() const { return Placed().Box; }
    bool Bars() const { return Box().w < static_cast<float>(Width()) - 1; }
    // The window's size now (full screen changes it).
    int Width() const { return WindowSize().first; }
    int Height() const { return WindowSize().second; }
    std::pair<int, int> WindowSize() const {
        int w = 0, h = 0;
        SDL_GetWindowSize(SDL_RenderGetWindow(device.Sdl()), &w, &h);
        return {w, h};
    }
    // Where a screen point is drawn, in 0..1 of the window (y down), as the system reports touches.
    Vec2 Drawn(Vec2 screen) const {
        Placement p = Placed();
        return {(p.Box.x + screen.x * p.Scale) / static_cast<float>(Width()),
                (p.Box.y + p.Box.h - screen.y * p.Scale) / static_cast<float>(Height())};
    }
    void Push(Uint32 type, SDL_FingerID finger, Vec2 at) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = finger;
        e.tfinger.x = at.x;
        e.tfinger.y = at.y;
        e.tfinger.pressure = 1;
        e.tfinger.windowID = SDL_GetWindowID(SDL_RenderGetWindow(device.Sdl()));
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    // One frame with the events pushed so far, as the game's loop runs it.
    void Frame() {
        pump->Pump();
        t.Frames(1);
    }
    // The window's pixel after the last frame drawn.
    SDL_Color PixelAt(int x, int y) {
        SDL_Surface* pixels = SDL_CreateRGBSurfaceWithFormat(0, Width(), Height(), 32, SDL_PIXELFORMAT_ABGR8888);
        SDL_Color c{0, 0, 0, 0};
        // SDL reads inside the viewport only: the whole window, bars included, for a moment.
        SDL_RenderSetScale(device.Sdl(), 1, 1);
        SDL_RenderSetViewport(device.Sdl(), nullptr);
        int read = pixels ? SDL_RenderReadPixels(device.Sdl(), nullptr, pixels->format->format, pixels->pixels,
                                                 pixels->pitch)
                          : -1;
        device.FitOutput();
        if (read == 0) {
            Uint32 p = static_cast<const Uint32*>(pixels->pixels)[y * (pixels->pitch / 4) + x];
            SDL_GetRGB(p, pixels->format, &c.r, &c.g, &c.b);
        }
        SDL_FreeSurface(pixels);
        return c;
    }
    static bool IsBackground(SDL_Color c) {
        SDL_Color b = ToSdl(Renderer::Background);
        return std::abs(c.r - b.r) <= 1 && std::abs(c.g - b.g) <= 1 && std::abs(c.b - b.b) <= 1;
    }
    Vec2 Centre(const std::string& path) {
        SceneObject* o = t.world.Find(path);
        EXPECT_NE(o, nullptr) << path;
        return o ? o->Get<RectTransform>()->WorldRect().Center() : Vec2{};
    }

    TestWorld t;
    RenderDevice device;
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<EventPump> pump;
};

TEST_P(WindowShapesTest, TouchesLandWhereTheJoystickAndButtonsAreDrawnAndNoEdgeShowsABar) {
    const Shape& shape = GetParam();
    for (const char* name : {"Play", "Shop", "Options", "Achievements", "Leaderboards"}) {
        std::string path = std::string("Canvas/Main/") + name;
        Push(SDL_FINGERDOWN, 5, Drawn(Centre(path)));
        Frame();
        const Button* button = t.world.Find(path)->Get<Button>();
        EXPECT_TRUE(button->Held()) << name << " at " << shape.Name;
        // Lifted away from every button, so that nothing is clicked.
        Push(SDL_FINGERMOTION, 5, {0.01f, 0.01f});
        Push(SDL_FINGERUP, 5, {0.01f, 0.01f});
        Frame();
    }

    PlayerMovementNew& run = t.StartRun();
    Vec2 base = run.Joystick->Trans().Position().XY();
    // A finger put on the drawn base and moved by a whole number of window pixels (y down).
    struct Move {
        float Dx, Dy;
    };
    for (const Move& m : {Move{0, -90}, Move{0, 90}, Move{80, 0}, Move{-60, -60}, Move{35, 70}}) {
        Vec2 down = Drawn(base);
        Push(SDL_FINGERDOWN, 6, down);
        Frame();
        Push(SDL_FINGERMOTION, 6,
             {down.x + m.Dx / static_cast<float>(shape.Width), down.y + m.Dy / static_cast<float>(shape.Height)});
        Frame();
        float expected = std::atan2(-m.Dy, m.Dx) * RadToDeg;
        Vec3 knob = run.Joystick2->LocalPosition();
        float knobAngle = std::atan2(knob.y, knob.x) * RadToDeg;
        EXPECT_TRUE(run.Walking) << shape.Name;
        EXPECT_NEAR(std::remainder(knobAngle - expected, 360.0f), 0, 1)
            << shape.Name << " move " << m.Dx << "," << m.Dy;
        EXPECT_NEAR(std::remainder(run.VarTransform->Rotation() - expected, 360.0f), 0, 1) << shape.Name;
        Push(SDL_FINGERUP, 6, down);
        Frame();
    }

    Push(SDL_FINGERDOWN, 7, Drawn(run.AbilityButton->Position().XY()));
    Frame();
    EXPECT_TRUE(run.TouchingAbility) << "a tap on the drawn ability button at " << shape.Name;
    Push(SDL_FINGERUP, 7, {0.5f, 0.5f});
    Frame();

    // The run's clear colour at every edge of the window: no bars, except beyond 21:9.
    t.Frames(1);
    int w = shape.Width - 1, h = shape.Height - 1;
    for (auto [x, y] :
         {std::pair{0, h / 2}, {w, h / 2}, {w / 2, 0}, {w / 2, h}, {0, 0}, {w, h}, {2, h / 3}, {w - 2, h / 3}}) {
        SDL_Color c = PixelAt(x, y);
        bool bar = c.r == 0 && c.g == 0 && c.b == 0;
        EXPECT_TRUE(Bars() && x != w / 2 ? bar : IsBackground(c))
            << shape.Name << " pixel " << x << "," << y << " is " << int(c.r) << "," << int(c.g) << "," << int(c.b);
    }
}

// The corner pause, for phones with no back key, keeps clear of every other control and readout
// of the run at every shape, the largest joystick's reach included, and a tap on it where it is
// drawn, down and up within one frame as a quick tap comes, pauses the run.
TEST_P(WindowShapesTest, TheCornerPauseIsClearOfTheHudAndATapWhereItIsDrawnPauses) {
    const Shape& shape = GetParam();
    t.Profile().JoystickSize = 2;
    PlayerMovementNew& run = t.StartRun();
    Rect corner = run.CornerPause->Get<RectTransform>()->WorldRect();
    auto overlap = [](Rect a, Rect b) {
        return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
    };
    auto grown = [](Rect r, float by) { return Rect{r.x - by, r.y - by, r.w + 2 * by, r.h + 2 * by}; };
    // Fingers take hold of the joystick and the ability button some way beyond their rims.
    Rect joystick = run.Joystick->WorldRect();
    Rect ability = t.world.Find("Canvas/AbilityButton")->Get<RectTransform>()->WorldRect();
    const std::pair<const char*, Rect> others[] = {
        {"joystick", grown(joystick, joystick.w / 2)},
        {"ability button", grown(ability, PlayerMovementNew::AbilityButtonReach)},
        {"ability glow", t.world.Find("Canvas/Ability Glow")->Get<RectTransform>()->WorldRect()},
        {"coin balance", t.world.Find("Canvas/Coins")->Get<RectTransform>()->WorldRect()},
        {"survival time", t.world.Find("Canvas/Survive Time")->Get<RectTransform>()->WorldRect()},
        {"saving line", t.world.Find("Canvas/Saving Text")->Get<RectTransform>()->WorldRect()},
        {"ability hint", t.world.Find("Canvas/FirstRunHints/Ability")->Get<RectTransform>()->WorldRect()},
    };
    for (const auto& [name, r] : others) EXPECT_FALSE(overlap(corner, r)) << name << " at " << shape.Name;
    Rect screen = t.world.Find("Canvas")->Get<RectTransform>()->WorldRect();
    EXPECT_TRUE(corner.x + corner.w <= screen.w && corner.y + corner.h <= screen.h && corner.x > screen.w / 2 &&
                corner.y > screen.h / 2)
        << "in the top-right corner at " << shape.Name;

    Vec2 at = Drawn(Centre("Canvas/CornerPause"));
    Push(SDL_FINGERDOWN, 10, at);
    Push(SDL_FINGERUP, 10, at);
    Frame();
    Frame();
    EXPECT_TRUE(run.Paused) << shape.Name;
    EXPECT_EQ(t.Count("pause"), 1u);
    EXPECT_FALSE(run.CornerPause->ActiveInHierarchy()) << "hidden under the pause menu";
}

// The death screen's panel waits 2000 to the left for its first second: on a screen wider than
// that nothing of it may show, its shade included; then it covers the screen and its buttons
// take taps where they are drawn.
TEST_P(WindowShapesTest, TheDeathPanelIsOutOfSightUntilItComesAndThenItsButtonsTakeTaps) {
    const Shape& shape = GetParam();
    PlayerMovementNew& run = t.StartRun();
    run.Death();
    t.RunFor(0.5);
    const char* buttons[] = {"Canvas/DeathButtons/Restart", "Canvas/DeathButtons/Menu",
                             "Canvas/DeathButtons/Leaderboards"};
    for (const char* path : buttons) {
        Rect r = t.world.Find(path)->Get<RectTransform>()->WorldRect();
        EXPECT_LT(r.x + r.w, 0) << path << " at " << shape.Name;
    }
    int left = static_cast<int>(Box().x) + 2, right = static_cast<int>(Box().x + Box().w) - 3;
    EXPECT_TRUE(IsBackground(PixelAt(left, shape.Height / 2))) << "no shade on the left edge at " << shape.Name;

    t.RunFor(1.0);
    EXPECT_EQ(run.DeathButtonsTrans->LocalPosition(), Vec3(0, 0, 0));
    for (auto [x, y] : {std::pair{left, shape.Height / 2}, {right, shape.Height / 2}}) {
        SDL_Color dimmed = PixelAt(x, y), clear = ToSdl(Renderer::Background);
        EXPECT_LT(dimmed.g, clear.g) << "the shade reaches " << x << " at " << shape.Name;
    }
    for (const char* path : buttons) {
        Push(SDL_FINGERDOWN, 8, Drawn(Centre(path)));
        Frame();
        EXPECT_TRUE(t.world.Find(path)->Get<Button>()->Held()) << path << " at " << shape.Name;
        Push(SDL_FINGERMOTION, 8, {0.01f, 0.01f});
        Push(SDL_FINGERUP, 8, {0.01f, 0.01f});
        Frame();
    }
}

// Full screen from a 19.5:9 window and back, by F11 as a player presses it, and the same started
// with --fullscreen: the picture fills the display and the window again, and the joystick and
// the ability button take touches where they are drawn.
using FullScreenTest = WindowShapesTest;

TEST_P(FullScreenTest, FElevenFillsTheDisplayAndComesBackWithTouchesWhereTheyAreDrawn) {
    PlayerMovementNew& run = t.StartRun();
    auto pressF11 = [&] {
        for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
            SDL_Event e{};
            e.type = type;
            e.key.keysym.sym = SDLK_F11;
            e.key.windowID = SDL_GetWindowID(SDL_RenderGetWindow(device.Sdl()));
            ASSERT_EQ(SDL_PushEvent(&e), 1);
        }
        Frame();
        Frame();
    };
    SDL_DisplayMode display;
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &display), 0);
    std::pair full{display.w, display.h}, window{GetParam().Width, GetParam().Height};
    bool startedFull = GetParam().FullScreen;
    for (auto [w, h] : {startedFull ? full : window, startedFull ? window : full, startedFull ? full : window}) {
        if (WindowSize() != std::pair(w, h)) pressF11();
        ASSERT_EQ(WindowSize(), std::pair(w, h));
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        EXPECT_NEAR(ScreenShape::Current().Aspect(), std::clamp(static_cast<float>(w) / h, 4.0f / 3, 21.0f / 9), 1e-3);
        Push(SDL_FINGERDOWN, 9, Drawn(run.AbilityButton->Position().XY()));
        Frame();
        EXPECT_TRUE(run.TouchingAbility);
        Push(SDL_FINGERUP, 9, {0.5f, 0.5f});
        Frame();
        Vec2 base = run.Joystick->Trans().Position().XY();
        Push(SDL_FINGERDOWN, 9, Drawn(base));
        Frame();
        Push(SDL_FINGERMOTION, 9, Drawn(base + Vec2{0, 100}));
        Frame();
        EXPECT_NEAR(run.VarTransform->Rotation(), 90, 1) << "straight up";
        Push(SDL_FINGERUP, 9, {0.5f, 0.5f});
        Frame();
        EXPECT_TRUE(IsBackground(PixelAt(0, Height() / 2)));
        EXPECT_TRUE(IsBackground(PixelAt(Width() - 1, Height() / 2)));
    }
}

INSTANTIATE_TEST_SUITE_P(Phone, FullScreenTest,
                         ::testing::Values(Shape{"19.5:9", 1560, 720}, Shape{"19.5:9 started full", 1560, 720, true}));

INSTANTIATE_TEST_SUITE_P(Shapes, WindowShapesTest, ::testing::ValuesIn(Shapes), [](const auto& info) {
    std::string name = info.param.Name;
    for (char& c : name) {
        if (c == ':' || c == '.') c = '_';
    }
    return "Aspect" + name;
});

}  // namespace
}  // namespace hd
