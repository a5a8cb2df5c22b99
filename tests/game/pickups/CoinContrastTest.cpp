// Coins stand out from the ground: in a phone-shaped window, a coin of each value is set over
// grass and over every decoration in every light of the dusk, the frame is read back before and
// after, and the coin's brightest tenth (its lit metal) and its rim are each compared with the
// ground around it by the WCAG contrast ratio of their luminances.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "content/ContentLibrary.h"
#include "enemies/Zombie.h"
#include "game/run/QuietRun.h"
#include "pickups/Coin.h"
#include "platform/physics/Collider.h"
#include "platform/render/RenderDevice.h"
#include "run/DuskTint.h"
#include "run/PlayerMovementNew.h"
#include "support/TestWorld.h"

namespace hd {
namespace {

// A 19.5:9 phone, as the screenshots show it.
constexpr int Width = 1280, Height = 590;
// Coin pixels are those that change by more than this on any channel when the coin appears.
constexpr int ChangedBy = 12;
// The ground is read in a band this many pixels wide around the coin's box.
constexpr int GroundBand = 6;
constexpr double LeastContrast = 3;
constexpr float DecorationOffset = 0.15f;
// The coin's brightest tenth, its lit metal and glint, whatever part of the coin it lies on.
constexpr double BrightestShare = 0.9;
// Run seconds at which each value first appears (index: the value).
constexpr float SecondsFor[] = {0, 0, 60, 120};

double Linear(uint8_t v) {
    double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(const uint8_t* p) { return 0.2126 * Linear(p[0]) + 0.7152 * Linear(p[1]) + 0.0722 * Linear(p[2]); }

double Contrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

double Percentile(std::vector<double> v, double share) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(share * static_cast<double>(v.size() - 1))];
}

struct Measured {
    // Contrast ratios against the ground's middle luminance around the coin, and the rim's
    // against the ground's darkest tenth.
    double Rim = 0, Brightest = 0, RimWorst = 0;
    int Pixels = 0;
};

class CoinContrastTest : public ::testing::Test {
protected:
    // A quiet field: no obstacles, no zombies, the character at the origin.
    void SetUp() override {
        ASSERT_FALSE(t.game->PixelsFailed()) << SDL_GetError();
        t.StartMenu();
        run = &t.StartRun();
        // The clock's digits and the hints' fading would change between the two frames compared.
        t.world.Find("Canvas/Survive Time")->SetActive(false);
        t.world.Find("Canvas/FirstRunHints")->SetActive(false);
        QuietenField(t, *run);
        t.Frames(1);
    }

    // RGBA bytes of the last frame, top row first.
    std::vector<uint8_t> Grab() {
        std::vector<uint8_t> pixels(static_cast<std::size_t>(Width * Height * 4));
        // SDL reads inside the viewport only: the whole window, for a moment.
        SDL_RenderSetScale(t.game->device.Sdl(), 1, 1);
        SDL_RenderSetViewport(t.game->device.Sdl(), nullptr);
        EXPECT_EQ(SDL_RenderReadPixels(t.game->device.Sdl(), nullptr, SDL_PIXELFORMAT_ABGR8888, pixels.data(), Width * 4), 0)
            << SDL_GetError();
        t.game->device.FitOutput();
        return pixels;
    }

    // The field in the light of `step`, as the run's clock brings it: a second into the step, and
    // held there (the run paused in place) once the light has faded in.
    void HoldLight(int step) {
        run->Paused = false;
        run->StartTime =
            static_cast<float>(Clock::Now()) - DuskTint::DuskSeconds * static_cast<float>(step) / LastStep - 1;
        t.RunFor(DuskTint::FadeSeconds + 0.1);
        ASSERT_EQ(DuskTint::Current->Shown(), step);
        run->Paused = true;
    }

    // A coin worth `value` at `at`, measured against the frame without it, in the light held.
    Measured Measure(Vec2 at, int value) {
        PlayerMovementNew& field = *run;
        t.Frames(1);
        std::vector<uint8_t> before = Grab();
        // A coin takes its value from the run's time at its first update.
        float start = field.StartTime;
        field.StartTime = static_cast<float>(Clock::Now()) - SecondsFor[value];
        SceneObject& coin = t.world.Clone(*field.CoinObject, {at.x, at.y, 0}, 0);
        t.Frames(1);
        EXPECT_EQ(coin.Get<Coin>()->Value, value);
        std::vector<uint8_t> after = Grab();
        t.world.Destroy(coin);
        field.StartTime = start;

        std::vector<char> isCoin(static_cast<std::size_t>(Width * Height), 0);
        int x0 = Width, y0 = Height, x1 = -1, y1 = -1;
        std::vector<double> coinLum;
        for (int y = 0; y < Height; ++y) {
            for (int x = 0; x < Width; ++x) {
                std::size_t i = static_cast<std::size_t>(y * Width + x);
                const uint8_t* a = &before[i * 4];
                const uint8_t* b = &after[i * 4];
                int diff = std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
                if (diff <= ChangedBy) continue;
                isCoin[i] = 1;
                coinLum.push_back(Luminance(b));
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
            }
        }
        std::vector<double> groundLum;
        for (int y = std::max(0, y0 - GroundBand); y <= std::min(Height - 1, y1 + GroundBand); ++y) {
            for (int x = std::max(0, x0 - GroundBand); x <= std::min(Width - 1, x1 + GroundBand); ++x) {
                std::size_t i = static_cast<std::size_t>(y * Width + x);
                bool inBox = x >= x0 && x <= x1 && y >= y0 && y <= y1;
                if (!inBox && !isCoin[i]) groundLum.push_back(Luminance(&before[i * 4]));
            }
        }
        // The rim is the coin's darkest tenth.
        double rim = Percentile(coinLum, 0.1), ground = Percentile(groundLum, 0.5);
        return {Contrast(rim, ground), Contrast(Percentile(coinLum, BrightestShare), ground),
                Contrast(rim, Percentile(groundLum, 0.1)), static_cast<int>(coinLum.size())};
    }

    static const RenderOptions* Phone() {
        SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
        static const RenderOptions phone{.Headless = true, .Width = Width, .Height = Height};
        return &phone;
    }

    static constexpr int LastStep = 4;

    TestWorld t{1, TestWorld::Provider::Fake, Phone()};
    PlayerMovementNew* run = nullptr;
};

// Every value in every light, though a coin appears only at or after its value's time: a revived
// life keeps the light it died in, and a slow first life still sees its bronze coins at dusk.
TEST_F(CoinContrastTest, EveryValueStandsOutFromGrassAndEveryDecorationInEveryLight) {
    const char* names[] = {"", "bronze", "silver", "gold"};
    // Spots on the open field, clear of the character and the ring under it.
    const Vec2 grass[] = {{2.5f, 1.5f}, {-3, -2}, {4, -3}};
    struct Ground {
        std::string Name;
        TemplateRef Decoration;
        Vec2 At;
    };
    std::vector<Ground> grounds;
    for (std::size_t i = 0; i < std::size(grass); ++i) grounds.push_back({"grass " + std::to_string(i), nullptr, grass[i]});
    for (const ObstacleKind& kind : t.content.Run().Obstacles) {
        if (kind.Made->Root().Get<Collider>()) continue;  // obstacles are solid: coins sit on the ground
        grounds.push_back({kind.Kind, kind.Made.get(), {-2.5f, 2}});
    }
    ASSERT_EQ(DuskTint::Current->Steps, LastStep + 1);
    double leastBright[4] = {1e9, 1e9, 1e9, 1e9}, leastRim[4] = {1e9, 1e9, 1e9, 1e9};
    for (const Ground& g : grounds) {
        // Off the coin's centre, so that the decoration shows around the coin and not only under it.
        SceneObject* decoration =
            g.Decoration ? &t.world.Clone(*g.Decoration, {g.At.x - DecorationOffset, g.At.y, 0}, 0) : nullptr;
        for (int step = 0; step <= LastStep; ++step) {
            HoldLight(step);
            for (int value = 1; value <= 3; ++value) {
                Measured m = Measure(g.At, value);
                std::printf(
                    "coin contrast: %-6s on %-12s light %d  brightest %.2f:1  rim %.2f:1  "
                    "rim on the darkest ground %.2f:1  (%d px)\n",
                    names[value], g.Name.c_str(), step, m.Brightest, m.Rim, m.RimWorst, m.Pixels);
                EXPECT_GT(m.Pixels, 50) << names[value] << " on " << g.Name << " is hardly drawn";
                EXPECT_GE(m.Brightest, LeastContrast) << names[value] << " on " << g.Name << " in light " << step;
                leastBright[value] = std::min(leastBright[value], m.Brightest);
                // The dark rim holds the coin's edge against a light ground: in the light in which
                // its value appears.
                if (step == DuskTint::Step(SecondsFor[value], LastStep + 1)) {
                    EXPECT_GE(m.Rim, LeastContrast) << "the rim of " << names[value] << " on " << g.Name;
                    leastRim[value] = std::min(leastRim[value], m.Rim);
                }
            }
        }
        if (decoration) t.world.Destroy(*decoration);
    }
    for (int value = 1; value <= 3; ++value) {
        std::printf("coin contrast: %s at least %.2f:1 (brightest tenth, any light), %.2f:1 (rim)\n", names[value],
                    leastBright[value], leastRim[value]);
    }
}

}  // namespace
}  // namespace hd
