// A start without a usable cache rasterises a sprite when it is first drawn, the rest in the
// frames' spare time: what it draws, and the cache it writes at the end, are those of whole pages.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "RenderTestAssets.h"
#include "platform/render/SpriteLibrary.h"
#include "platform/trace/Trace.h"

namespace hd {
namespace {

using nlohmann::json;
using test::Rgb;
using test::TempAssets;

std::vector<uint8_t> Bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string Disc(const std::string& fill) {
    return test::SvgOpen(50, 50) + "<circle cx=\"25\" cy=\"25\" r=\"20\" fill=\"" + fill + "\"/></svg>";
}

std::vector<uint8_t> PixelsOf(const SDL_Surface* s) {
    const auto* pixels = static_cast<const uint8_t*>(s->pixels);
    return {pixels, pixels + static_cast<std::ptrdiff_t>(s->pitch) * s->h};
}

const std::initializer_list<const char*> All = {"quad", "wide", "disc"};

class AtlasFillerTest : public ::testing::Test {
protected:
    void SetUp() override {
        assets.Write("art/quad.svg", test::QuadrantSvg(64));
        assets.Write("art/wide.svg", test::SolidSvg(200, 100, "#ff8800"));
        assets.Write("art/disc.svg", Disc("#3366cc"));
        json sprites = json::array({
            {{"name", "quad"}, {"file", "art/quad.svg"}, {"size", {300, 300}}, {"px", {300, 300}}},
            {{"name", "wide"}, {"file", "art/wide.svg"}, {"size", {400, 200}}, {"px", {400, 200}}},
            {{"name", "disc"}, {"file", "art/disc.svg"}, {"size", {250, 250}}, {"px", {250, 250}}},
        });
        manifest = assets.Manifest({{"sprites", sprites}});
        listener = Trace::AddListener([this](std::string_view event, const TraceFields& record) {
            if (event == "error") errors.push_back(record.value("what", ""));
        });
    }
    void TearDown() override {
        Trace::RemoveListener(listener);
        SpriteLibrary::Clear();
    }

    static Vec2 At(const std::string& name) {
        return {name == "quad" ? 200.0f : name == "wide" ? 800.0f : 1400.0f, 540};
    }

    // Each named sprite upright at its place and turned below it.
    void Paint(RenderDevice& device, std::initializer_list<const char*> names) {
        device.BeginFrame({0.1f, 0.2f, 0.3f, 1});
        for (const char* name : names) {
            const Sprite* sprite = SpriteLibrary::Find(name);
            EXPECT_NE(sprite, nullptr) << name;
            if (!sprite) continue;
            device.DrawSprite(*sprite, At(name), sprite->Size, 0, {1, 1, 1, 1});
            device.DrawSprite(*sprite, At(name) - Vec2{0, 340}, sprite->Size * 0.6f, 33, {1, 1, 1, 0.7f});
        }
        device.EndFrame();
    }
    std::vector<uint8_t> Draw(std::initializer_list<const char*> names) {
        Paint(device, names);
        return PixelsOf(device.HeadlessSurface());
    }
    void OpenHeadless() { ASSERT_TRUE(device.Open({.Headless = true, .Width = 960, .Height = 540})); }

    TempAssets assets{"atlas_filler"};
    std::string manifest;
    RenderDevice device;
    std::vector<std::string> errors;
    int listener = 0;
};

TEST_F(AtlasFillerTest, AFirstFrameRasterisesWhatItDrawsOnlyAndIsTheFrameOfWholePages) {
    OpenHeadless();
    ASSERT_TRUE(SpriteLibrary::Load(manifest, &device));
    SpriteLibrary::FinishRasterising();
    const std::vector<uint8_t> whole = Draw({"quad", "wide"});

    ASSERT_TRUE(SpriteLibrary::Load(manifest, &device));
    EXPECT_EQ(Draw({"quad", "wide"}), whole) << "rasterised as they were drawn";
    // New art now shows in the sprite that was not drawn, and only there.
    assets.Write("art/quad.svg", test::SolidSvg(64, 64, "#00ffff"));
    assets.Write("art/disc.svg", Disc("#cc3366"));
    SpriteLibrary::FinishRasterising();
    Draw(All);
    EXPECT_EQ(test::PixelAt(device, 200 - 75, 540 + 75), (Rgb{255, 0, 0})) << "the quad was made for the first frame";
    EXPECT_EQ(test::PixelAt(device, 1400, 540), (Rgb{0xcc, 0x33, 0x66})) << "the disc was left for later";
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(AtlasFillerTest, SpareTimeRasterisesTheRestAndTheCacheIsThatOfWholePages) {
    OpenHeadless();
    const std::filesystem::path whole = assets.Folder() / "whole.cache", drawn = assets.Folder() / "drawn.cache",
                                spare = assets.Folder() / "spare.cache";
    ASSERT_TRUE(SpriteLibrary::Load(manifest, &device, whole.string()));
    SpriteLibrary::FinishRasterising();
    EXPECT_TRUE(SpriteLibrary::CacheWritten());
    const std::vector<uint8_t> frame = Draw(All);
    ASSERT_TRUE(std::filesystem::exists(whole));

    // The first spare time makes one sprite, the frame the two others before their turn.
    ASSERT_TRUE(SpriteLibrary::Load(manifest, &device, drawn.string()));
    EXPECT_FALSE(SpriteLibrary::CacheWritten());
    EXPECT_FALSE(SpriteLibrary::RasteriseFor(0));
    EXPECT_EQ(Draw(All), frame);
    EXPECT_FALSE(std::filesystem::exists(drawn)) << "written in spare time, not while drawing";
    EXPECT_TRUE(SpriteLibrary::RasteriseFor(0));
    EXPECT_TRUE(SpriteLibrary::CacheWritten());
    EXPECT_TRUE(Bytes(drawn) == Bytes(whole));

    // Spare time alone: a sprite per call when there is no time to spare.
    ASSERT_TRUE(SpriteLibrary::Load(manifest, &device, spare.string()));
    int calls = 1;
    while (!SpriteLibrary::RasteriseFor(0) && calls < 10) ++calls;
    EXPECT_EQ(calls, 3);
    EXPECT_TRUE(Bytes(spare) == Bytes(whole));
    EXPECT_EQ(Draw(All), frame);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// A window's renderer copies from its textures: each sprite made on demand must reach them.
TEST_F(AtlasFillerTest, AWindowsTexturesGetTheSpritesMadeOnDemand) {
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
    const std::string shot = (assets.Folder() / "shot.png").string();
    auto screen = [&](bool whole) {
        RenderDevice window;
        EXPECT_TRUE(window.Open({.Width = 960, .Height = 540}));
        EXPECT_EQ(window.HeadlessSurface(), nullptr);
        EXPECT_TRUE(SpriteLibrary::Load(manifest, &window));
        if (whole) SpriteLibrary::FinishRasterising();
        window.RequestScreenshot(shot);
        Paint(window, All);
        SDL_Surface* png = IMG_Load(shot.c_str());
        EXPECT_NE(png, nullptr);
        if (!png) return std::vector<uint8_t>();
        std::vector<uint8_t> pixels = PixelsOf(png);
        EXPECT_EQ(test::RawPixel(png, 480, 270), (Rgb{0xff, 0x88, 0x00})) << "the wide sprite is drawn";
        SDL_FreeSurface(png);
        SpriteLibrary::Clear();
        return pixels;
    };
    EXPECT_EQ(screen(false), screen(true));
}

// Turned quads that share edges are drawn as one batch of triangles from the page's texture, which
// then needs every sprite made on demand for it, however far apart they lie on the page.
TEST_F(AtlasFillerTest, ABatchOfJoinedQuadsGetsItsSpritesFromTheTexture) {
    OpenHeadless();
    assets.Write("art/bar.svg", test::SolidSvg(300, 50, "#44aa22"));
    json sprites = json::array({
        {{"name", "quad"}, {"file", "art/quad.svg"}, {"size", {300, 300}}, {"px", {300, 300}}},
        {{"name", "bar"}, {"file", "art/bar.svg"}, {"size", {1500, 250}}, {"px", {1500, 250}}},
        {{"name", "disc"}, {"file", "art/disc.svg"}, {"size", {200, 200}}, {"px", {200, 200}}},
    });
    manifest = assets.Manifest({{"sprites", sprites}});
    auto frame = [&] {
        device.BeginFrame({0.1f, 0.2f, 0.3f, 1});
        for (const char* name : {"quad", "disc"}) {
            const Vec2 c = At(name), hx = Rotate({150, 0}, 30), hy = Rotate({0, 150}, 30);
            const Vec2 corners[4] = {c - hx - hy, c + hx - hy, c + hx + hy, c - hx + hy};
            device.DrawQuad(*SpriteLibrary::Find(name), corners, {}, {1, 1, 1, 1}, true);
        }
        device.EndFrame();
        return PixelsOf(device.HeadlessSurface());
    };
    ASSERT_TRUE(SpriteLibrary::Load(manifest, &device));
    SpriteLibrary::FinishRasterising();
    const std::vector<uint8_t> whole = frame();
    EXPECT_EQ(device.LastStats().DrawCalls, 1) << "one batch";
    EXPECT_NE(test::PixelAt(device, 1400, 540), (Rgb{26, 51, 77})) << "the disc is drawn";
    ASSERT_TRUE(SpriteLibrary::Load(manifest, &device));
    EXPECT_EQ(frame(), whole);
}

// A file that is there but no SVG fails only when it is rasterised: then it is logged, its sprite
// draws nothing, and no cache keeps the gap.
TEST_F(AtlasFillerTest, AnSvgThatFailsWhenDrawnIsLoggedDrawsNothingAndKeepsNoCache) {
    OpenHeadless();
    const std::filesystem::path cache = assets.Folder() / "atlas.cache";
    assets.Write("art/disc.svg", "no picture here");
    ASSERT_TRUE(SpriteLibrary::Load(manifest, &device, cache.string()));
    const std::vector<uint8_t> without = Draw({"quad", "wide"});
    EXPECT_TRUE(errors.empty()) << "not rasterised yet: " << errors.front();
    EXPECT_EQ(Draw(All), without);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("cannot load disc"), std::string::npos) << errors[0];
    SpriteLibrary::FinishRasterising();
    EXPECT_EQ(Draw(All), without);
    EXPECT_FALSE(SpriteLibrary::CacheWritten());
    EXPECT_FALSE(std::filesystem::exists(cache));
    EXPECT_EQ(errors.size(), 1u) << "logged once";
}

}  // namespace
}  // namespace hd
