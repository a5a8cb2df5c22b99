// The markers of coins just off the screen: shown for a coin a little beyond the view, none for
// one in view or far beyond it, fading as the coin comes in, pointing at the coin, and never on
// the controls or the top bar, whatever the screen's shape and the joystick's size.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "game/run/QuietRun.h"
#include "pickups/Coin.h"
#include "pickups/CoinMarkers.h"
#include "platform/render/Camera.h"
#include "platform/render/ScreenShape.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace hd {
namespace {

// A coin at `beyond` world units past the view's edge, straight out from the character at
// `degrees` (0 right, 90 up), on a run whose screen has the given shape.
class MarkerFixture {
public:
    explicit MarkerFixture(Vec2 output = {2532, 1170}, float joystickSize = 1.5f) {
        ScreenShape::SetCurrent(ScreenShape::ForOutput(output.x, output.y));
        Canvas::FitAll();
        t.emplace();
        t->StartMenu();
        t->Profile().JoystickSize = joystickSize;
        run = &t->StartRun();
        QuietenField(*t, *run);
        t->Frames(1);
    }
    ~MarkerFixture() {
        t.reset();
        ScreenShape::SetCurrent(ScreenShape::ForOutput(1920, 1080));
    }

    TestWorld& T() { return *t; }
    PlayerMovementNew& Run() { return *run; }

    // `beyond` world units past the view's edge, straight out of the edge that the line from the
    // character at `degrees` (0 right, 90 up) crosses.
    Vec2 Out(float degrees, float beyond) const {
        Rect view = Camera::Main()->WorldView();
        Vec2 c = view.Center(), d{std::cos(degrees * DegToRad), std::sin(degrees * DegToRad)};
        float tx = d.x != 0 ? (view.w / 2) / std::abs(d.x) : INFINITY;
        float ty = d.y != 0 ? (view.h / 2) / std::abs(d.y) : INFINITY;
        Vec2 edge = c + d * std::min(tx, ty);
        Vec2 normal = tx < ty ? Vec2{d.x > 0 ? 1.0f : -1.0f, 0} : Vec2{0, d.y > 0 ? 1.0f : -1.0f};
        return edge + normal * beyond;
    }
    // Empty when the coin went in its first frame.
    Ref<Coin> Place(Vec2 at) {
        Ref<Coin> coin(T().world.Clone(*Run().CoinObject, {at.x, at.y, 0}, 0).Get<Coin>());
        T().Frames(1);
        return coin;
    }
    std::vector<SceneObject*> Shown() {
        std::vector<SceneObject*> shown;
        for (Transform* m : T().world.Find("Canvas/CoinMarkers")->Trans().Children()) {
            if (m->Object().ActiveSelf()) shown.push_back(&m->Object());
        }
        return shown;
    }
    Rect RectOf(const std::string& path) { return T().world.Find(path)->Get<RectTransform>()->WorldRect(); }

private:
    std::optional<TestWorld> t;
    PlayerMovementNew* run = nullptr;
};

struct PresenceCase {
    const char* name;
    float degrees, beyond;
    bool marked;
    float alpha;  // of a marked one
};

void PrintTo(const PresenceCase& c, std::ostream* os) {
    *os << c.name;
}

class CoinMarkerPresenceTest : public ::testing::TestWithParam<PresenceCase> {};

TEST_P(CoinMarkerPresenceTest, AMarkerForACoinJustOffTheScreenAndNoneInViewOrFarBeyond) {
    const PresenceCase& c = GetParam();
    MarkerFixture f;
    Vec2 at = f.Out(c.degrees, c.beyond);
    f.Place(at);
    std::vector<SceneObject*> shown = f.Shown();
    ASSERT_EQ(shown.size(), c.marked ? 1u : 0u) << "a coin at " << at.x << ", " << at.y;
    if (!c.marked) return;
    const Image& badge = *shown[0]->Get<Image>();
    EXPECT_NEAR(badge.Colour.a, c.alpha, 0.02f);
    Vec2 marker = shown[0]->Get<RectTransform>()->WorldRect().Center();
    Vec2 coin = Camera::Main()->WorldToScreen({at.x, at.y, 0});
    float pointing = std::atan2(coin.y - marker.y, coin.x - marker.x) * RadToDeg;
    EXPECT_NEAR(std::remainder(badge.Rotation - pointing, 360.0f), 0, 0.5f) << "its tip points at the coin";
}

INSTANTIATE_TEST_SUITE_P(Coins, CoinMarkerPresenceTest,
                         ::testing::Values(PresenceCase{"in view", 30, -1, false, 0},
                                           PresenceCase{"just off the right edge", 0, 0.5f, true, 0.5f},
                                           PresenceCase{"two units off the right edge", 0, 2, true, 1},
                                           PresenceCase{"just off the top", 90, 0.5f, true, 0.5f},
                                           PresenceCase{"below, a way off", -100, 2.5f, true, 1},
                                           PresenceCase{"beyond the reach", 180, CoinMarkers::Reach + 0.5f, false, 0}));

TEST(CoinMarkersTest, AMarkerFadesAsItsCoinComesIntoView) {
    MarkerFixture f;
    Ref<Coin> coin = f.Place(f.Out(0, 2));
    ASSERT_TRUE(coin);
    float last = 2;
    for (float beyond : {1.0f, 0.6f, 0.3f, 0.1f}) {
        Vec2 at = f.Out(0, beyond);
        coin->OwnTrans->SetPosition({at.x, at.y, 0});
        f.T().Frames(1);
        ASSERT_EQ(f.Shown().size(), 1u) << beyond;
        float alpha = f.Shown()[0]->Get<Image>()->Colour.a;
        EXPECT_LT(alpha, last) << beyond;
        last = alpha;
    }
    Vec2 in = f.Out(0, -0.1f);
    coin->OwnTrans->SetPosition({in.x, in.y, 0});
    f.T().Frames(1);
    EXPECT_TRUE(f.Shown().empty()) << "in view: the coin speaks for itself";
}

// Markers never pile up: of two coins whose markers would lie on each other, the nearer is marked.
TEST(CoinMarkersTest, TwoCoinsTheSameWayShareAMarkerAndTwoWaysHaveTwo) {
    MarkerFixture f;
    Vec2 near = f.Out(0, 0.5f), far = f.Out(1, 2.5f);
    f.Place(far);
    f.Place(near);
    ASSERT_EQ(f.Shown().size(), 1u);
    EXPECT_NEAR(f.Shown()[0]->Get<Image>()->Colour.a, 0.5f, 0.02f) << "the nearer coin's";
    f.Place(f.Out(180, 1));
    EXPECT_EQ(f.Shown().size(), 2u);
}

TEST(CoinMarkersTest, NoneWhilePausedOrDead) {
    MarkerFixture f;
    f.Place(f.Out(0, 1));
    ASSERT_EQ(f.Shown().size(), 1u);
    f.T().world.GetInput().KeyDown(Key::Back);
    f.T().Frames(1);
    f.T().world.GetInput().KeyUp(Key::Back);
    EXPECT_TRUE(f.Shown().empty()) << "paused";
    f.T().Press("Canvas/DeathButtons/Resume");
    EXPECT_EQ(f.Shown().size(), 1u);
    f.Run().Death();
    f.T().Frames(1);
    EXPECT_TRUE(f.Shown().empty()) << "dead";
}

struct LayoutCase {
    const char* shape;
    Vec2 output;
    float joystickSize;
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.shape << ", joystick " << c.joystickSize;
}

class CoinMarkerLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

// All the way round, near the view and further out: every coin gets its marker, on the screen,
// and none touches the joystick, the ability button with its glow and bar, the corner pause, the
// coin count or the clock.
TEST_P(CoinMarkerLayoutTest, NeverOnTheControlsOrTheTopBar) {
    const LayoutCase& c = GetParam();
    MarkerFixture f(c.output, c.joystickSize);
    const char* kept[] = {"Canvas/JoystickControls/Joystick",
                          "Canvas/AbilityButton",
                          "Canvas/Ability Glow",
                          "Canvas/AbilityButton/Bar Frame",
                          "Canvas/CornerPause",
                          "Canvas/Coins",
                          "Canvas/Survive Time"};
    Vec2 screen = ScreenShape::Current().Size;
    constexpr int Bearings = 72;
    for (float beyond : {0.5f, 2.5f}) {
        for (int i = 0; i < Bearings; ++i) {
            float degrees = 360.0f * static_cast<float>(i) / Bearings;
            Vec2 at = f.Out(degrees, beyond);
            Ref<Coin> coin = f.Place(at);
            std::vector<SceneObject*> shown = f.Shown();
            ASSERT_EQ(shown.size(), 1u) << degrees << " degrees, " << beyond << " beyond";
            if (!coin) {
                // That far from the character it went at the end of its first frame, as the rules have it.
                f.T().Frames(1);
                EXPECT_TRUE(f.Shown().empty()) << degrees << " degrees: gone with its coin";
            }
            for (SceneObject* marker : shown) {
                Rect m = marker->Get<RectTransform>()->WorldRect();
                EXPECT_TRUE(m.x >= 0 && m.y >= 0 && m.x + m.w <= screen.x && m.y + m.h <= screen.y)
                    << degrees << " degrees: off the screen";
                for (const char* path : kept) {
                    Rect k = f.RectOf(path), both = m.Intersect(k);
                    EXPECT_FALSE(both.w > 0 && both.h > 0)
                        << degrees << " degrees, " << beyond << " beyond: on " << path;
                }
                // The top bar is the band down to the lowest of its widgets, across the screen.
                float barBottom = std::min(f.RectOf("Canvas/Coins").y, f.RectOf("Canvas/Survive Time").y);
                EXPECT_LE(m.y + m.h, barBottom) << degrees << " degrees: in the top bar";
            }
            if (coin) f.T().world.Destroy(coin->Object());
            f.T().Frames(1);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, CoinMarkerLayoutTest,
                         ::testing::Values(LayoutCase{"19.5:9", {2532, 1170}, 1.5f},
                                           LayoutCase{"19.5:9", {2532, 1170}, 2}, LayoutCase{"16:9", {1920, 1080}, 1},
                                           LayoutCase{"4:3", {2048, 1536}, 2}, LayoutCase{"21:9", {2520, 1080}, 1.5f}));

}  // namespace
}  // namespace hd
