// The sprites' atlas cache: what a start with a cache draws is what a start without one draws, and a
// cache that is damaged, cut short or made from other art is refused, logged and made again.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/render/SpriteLibrary.h"
#include "platform/trace/Trace.h"
#include "RenderTestAssets.h"

namespace hd {
namespace {

using nlohmann::json;
using test::TempAssets;

std::vector<uint8_t> Bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void Put(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class AtlasCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        assets.Write("art/quad.svg", test::QuadrantSvg(64));
        assets.Write("art/wide.svg", test::SolidSvg(200, 100, "#ff8800"));
        assets.Write("art/disc.svg", test::SvgOpen(50, 50) + "<circle cx=\"25\" cy=\"25\" r=\"20\" fill=\"#3366cc\"/></svg>");
        json sprites = json::array({
            {{"name", "quad"}, {"file", "art/quad.svg"}, {"size", {300, 300}}, {"px", {300, 300}}},
            {{"name", "wide"}, {"file", "art/wide.svg"}, {"size", {400, 200}}, {"px", {400, 200}}},
            {{"name", "disc"}, {"file", "art/disc.svg"}, {"size", {250, 250}}, {"px", {250, 250}}},
        });
        manifest = assets.Manifest({{"sprites", sprites}});
        cache = assets.Folder() / "atlas.cache";
        listener = Trace::AddListener([this](std::string_view event, const TraceFields& record) {
            if (event == "error") errors.push_back(record.value("what", ""));
        });
    }
    void TearDown() override {
        Trace::RemoveListener(listener);
        SpriteLibrary::Clear();
    }

    // The frame drawn with every sprite, loaded with the cache or without it, and then the rest of
    // the sprites rasterised, as at the end of a run.
    std::vector<uint8_t> Frame(bool withCache, int width = 960, int height = 540) {
        RenderDevice device;
        EXPECT_TRUE(device.Open({.Headless = true, .Width = width, .Height = height}));
        EXPECT_TRUE(SpriteLibrary::Load(manifest, &device, withCache ? cache.string() : std::string()));
        device.BeginFrame({0.1f, 0.2f, 0.3f, 1});
        float x = 200;
        for (const char* name : {"quad", "wide", "disc"}) {
            const Sprite* sprite = SpriteLibrary::Find(name);
            EXPECT_NE(sprite, nullptr) << name;
            if (!sprite) continue;
            device.DrawSprite(*sprite, {x, 540}, sprite->Size, 0, {1, 1, 1, 1});
            device.DrawSprite(*sprite, {x, 200}, sprite->Size * 0.6f, 33, {1, 1, 1, 0.7f});
            x += 600;
        }
        device.EndFrame();
        SpriteLibrary::FinishRasterising();
        const SDL_Surface* s = device.HeadlessSurface();
        const auto* pixels = static_cast<const uint8_t*>(s->pixels);
        return {pixels, pixels + static_cast<std::ptrdiff_t>(s->pitch) * s->h};
    }

    // A cache that was taken as it stood is never written again: its time stays the one set here.
    void MarkOld() { std::filesystem::last_write_time(cache, old); }
    bool LeftAlone() const { return std::filesystem::last_write_time(cache) == old; }

    TempAssets assets{"atlas_cache"};
    std::string manifest;
    std::filesystem::path cache;
    const std::filesystem::file_time_type old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 30);
    std::vector<std::string> errors;
    int listener = 0;
};

TEST_F(AtlasCacheTest, AStartWithTheCacheDrawsWhatAStartWithoutItDraws) {
    std::vector<uint8_t> rasterised = Frame(false);
    EXPECT_FALSE(std::filesystem::exists(cache)) << "no cache asked for, none written";
    EXPECT_EQ(Frame(true), rasterised) << "the start that makes the cache";
    ASSERT_TRUE(std::filesystem::exists(cache));
    MarkOld();
    EXPECT_EQ(Frame(true), rasterised) << "the start that reads it";
    EXPECT_TRUE(LeftAlone()) << "a good cache is read, not made again";
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// Every way a file can be wrong: each is refused with a line that names it, made again (the same
// bytes as a fresh cache), and the frame is the rasterised one.
TEST_F(AtlasCacheTest, ADamagedOrTruncatedCacheIsRefusedAndMadeAgain) {
    std::vector<uint8_t> rasterised = Frame(true);
    const std::vector<uint8_t> good = Bytes(cache);
    ASSERT_GT(good.size(), 1000u);
    struct Case {
        const char* Name;
        std::function<std::vector<uint8_t>(std::vector<uint8_t>)> Spoil;
        std::size_t Errors = 1;
    };
    auto flip = [](std::size_t at) {
        return [at](std::vector<uint8_t> b) {
            b.at(at) ^= 0x10;
            return b;
        };
    };
    auto cut = [](std::size_t keep) {
        return [keep](std::vector<uint8_t> b) {
            b.resize(keep);
            return b;
        };
    };
    const std::size_t magic = 0, version = 8, key = 12, pageCount = 20, firstPageSize = 28, firstPlace = 36;
    std::vector<Case> cases = {
        {"magic", flip(magic)},
        {"format", flip(version)},
        {"key", flip(key), 0},  // reads as a cache of other art: rebuilt as new art is, silently
        {"page count", flip(pageCount + 2)},
        {"page size", flip(firstPageSize + 1)},
        {"a place", flip(firstPlace + 4)},
        {"pixels", flip(good.size() / 2)},
        {"last pixel", flip(good.size() - 9)},  // the byte before the checksum
        {"checksum", flip(good.size() - 1)},
        {"empty", cut(0)},
        {"header cut", cut(10)},
        {"half", cut(good.size() / 2)},
        {"last byte missing", cut(good.size() - 1)},
        {"a byte more", [](std::vector<uint8_t> b) {
             b.push_back(0);
             return b;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Put(cache, c.Spoil(good));
        errors.clear();
        EXPECT_EQ(Frame(true), rasterised);
        ASSERT_EQ(errors.size(), c.Errors);
        if (c.Errors) {
            EXPECT_NE(errors[0].find("atlas cache"), std::string::npos) << errors[0];
        }
        EXPECT_TRUE(Bytes(cache) == good) << "made again";
    }
}

// A FIFO would block the start until something wrote to it; a folder cannot be replaced.
TEST_F(AtlasCacheTest, SomethingOtherThanAFileIsNotOpened) {
    std::vector<uint8_t> rasterised = Frame(false);
    std::filesystem::remove(cache);
    ASSERT_EQ(mkfifo(cache.c_str(), 0600), 0);
    EXPECT_EQ(Frame(true), rasterised);
    EXPECT_TRUE(std::filesystem::is_regular_file(cache)) << "the FIFO was replaced by a cache";
    std::filesystem::remove(cache);
    std::filesystem::create_directories(cache / "inside");
    errors.clear();
    EXPECT_EQ(Frame(true), rasterised);
    EXPECT_EQ(errors.size(), 2u) << "refused, then not replaced";
    EXPECT_TRUE(std::filesystem::is_directory(cache / "inside"));
}

TEST_F(AtlasCacheTest, ACacheOfOtherArtOrAnotherSizeIsRefused) {
    Frame(true);
    // Other art in one file: the picture must be the new art's.
    assets.Write("art/disc.svg", test::SvgOpen(50, 50) + "<circle cx=\"25\" cy=\"25\" r=\"20\" fill=\"#cc3366\"/></svg>");
    errors.clear();
    std::vector<uint8_t> fromCache = Frame(true);
    EXPECT_TRUE(errors.empty()) << "new art is no fault: " << errors.front();
    EXPECT_EQ(fromCache, Frame(false));
    MarkOld();
    EXPECT_EQ(Frame(true), fromCache) << "the cache made for the new art";
    EXPECT_TRUE(LeftAlone());

    // Another output size rasterises at another density.
    errors.clear();
    std::vector<uint8_t> small = Frame(true, 640, 360);
    EXPECT_TRUE(errors.empty()) << "a new size is no fault: " << errors.front();
    EXPECT_EQ(small, Frame(false, 640, 360));
    MarkOld();
    EXPECT_EQ(Frame(true, 640, 360), small);
    EXPECT_TRUE(LeftAlone());
}

// A sprite that cannot be made is logged at every start: no cache keeps the gap.
TEST_F(AtlasCacheTest, AnAtlasWithAMissingSpriteIsNotKept) {
    json sprites = json::array({
        {{"name", "quad"}, {"file", "art/quad.svg"}, {"size", {300, 300}}, {"px", {300, 300}}},
        {{"name", "ghost"}, {"file", "art/not_there.svg"}, {"size", {50, 50}}, {"px", {50, 50}}},
    });
    manifest = assets.Manifest({{"sprites", sprites}});
    RenderDevice device;
    ASSERT_TRUE(device.Open({.Headless = true, .Width = 960, .Height = 540}));
    ASSERT_TRUE(SpriteLibrary::Load(manifest, &device, cache.string()));
    EXPECT_NE(SpriteLibrary::Find("quad"), nullptr);
    EXPECT_EQ(SpriteLibrary::Find("ghost"), nullptr);
    EXPECT_FALSE(std::filesystem::exists(cache));
}

}  // namespace
}  // namespace hd
