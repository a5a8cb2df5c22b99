// Manifest reading, rasterising into atlas pages and the packing underneath.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/render/Atlas.h"
#include "platform/render/SpriteLibrary.h"
#include "RenderTestAssets.h"

namespace hd {
namespace {

using nlohmann::json;
using test::TempAssets;

// Checks the sprite library in its two modes: without a device it reads only the manifest's
// metadata, and with an open headless device it also rasterises the images at a size that depends
// on the output. The tests write SVG files and a manifest to a temporary folder, or use the game's
// own assets, and the files must be in place before Load. The library is static state shared by
// the tests, so it is emptied after a load. The shelf packer is tested by itself, with no images
// behind it.
json SampleManifest() {
    return json::parse(R"({
      "sprites": [
        {"name": "wide", "file": "art/wide.svg", "size": [2, 1], "px": [100, 50], "pivot": [0.5, 0.1]},
        {"name": "panel", "file": "art/panel.svg", "size": [64, 64], "px": [64, 64], "border": [8, 10, 12, 14]},
        {"name": "ghost", "file": "art/not_there.svg", "size": [1, 1], "px": [32, 32]},
        {"name": "broken", "file": "art/wide.svg", "size": [1]}
      ],
      "animations": [
        {"name": "Skin 0 Walk", "fps": 12, "loop": false, "frames": ["wide", "ghost", "panel"]}
      ],
      "obstacles": [{"kind": "rock"}]
    })");
}

// The sample manifest names three image files and only two are written here. The third,
// art/not_there.svg, stays absent, so that ghost has valid metadata but no image.
class SpriteLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The drawing is 200 by 100 and the manifest asks for 100 by 50, the same 2 to 1 shape, so
        // the expected raster is exactly the manifest's size.
        assets.Write("art/wide.svg", test::SolidSvg(200, 100, "#ff0000"));
        assets.Write("art/panel.svg", test::SolidSvg(64, 64, "#00ff00"));
        manifest = assets.Manifest(SampleManifest());
    }
    // This runs even when an assertion ends the test body early, so the static library does not
    // carry sprites into the next test.
    void TearDown() override { SpriteLibrary::Clear(); }
    TempAssets assets{"library"};
    std::string manifest;
};

TEST_F(SpriteLibraryTest, MetadataLoadsWithoutDeviceAndKeepsTheManifest) {
    // A null device stops the load at the metadata. The entry "broken" has a single number as its
    // size and no px, and it is dropped alone: Load still succeeds and the other sprites stay.
    ASSERT_TRUE(SpriteLibrary::Load(manifest, nullptr));
    const Sprite* wide = SpriteLibrary::Find("wide");
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->Size, (Vec2{2, 1}));
    EXPECT_EQ(wide->Pivot, (Vec2{0.5f, 0.1f}));
    // A page of -1 marks a sprite that has no place in an atlas, as nothing was rasterised.
    EXPECT_EQ(wide->Page, -1);
    const Sprite* panel = SpriteLibrary::Find("panel");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(std::vector<float>(panel->Border, panel->Border + 4), (std::vector<float>{8, 10, 12, 14}));
    EXPECT_EQ(panel->Pivot, (Vec2{0.5f, 0.5f})) << "pivot defaults to the centre";
    EXPECT_NE(SpriteLibrary::Find("ghost"), nullptr) << "metadata does not look at files";
    EXPECT_EQ(SpriteLibrary::Find("broken"), nullptr);
    EXPECT_EQ(SpriteLibrary::Find("nothing"), nullptr);

    const AnimationClip* walk = SpriteLibrary::FindClip("Skin 0 Walk");
    ASSERT_NE(walk, nullptr);
    EXPECT_FLOAT_EQ(walk->Fps, 12);
    EXPECT_FALSE(walk->Loop);
    // Ghost counts as a frame here, because its metadata alone makes it a sprite while no file is
    // read.
    EXPECT_EQ(walk->Frames.size(), 3u);
    EXPECT_EQ(SpriteLibrary::Manifest()["obstacles"][0]["kind"], "rock");

    SpriteLibrary::Clear();
    EXPECT_EQ(SpriteLibrary::Find("wide"), nullptr);
    EXPECT_TRUE(SpriteLibrary::Manifest().empty());
}

TEST_F(SpriteLibraryTest, RasterisingSkipsMissingFilesAndKeepsAspect) {
    RenderDevice device;
    ASSERT_TRUE(device.Open({.Headless = true, .Width = 1920, .Height = 1080}));
    ASSERT_TRUE(SpriteLibrary::Load(manifest, &device));
    // With a device the image file is needed, so ghost is no longer a sprite. Its loss does not
    // fail the load, and the clip closes up from three frames to two instead of keeping an empty
    // one.
    EXPECT_EQ(SpriteLibrary::Find("ghost"), nullptr);
    EXPECT_EQ(SpriteLibrary::FindClip("Skin 0 Walk")->Frames.size(), 2u) << "the missing frame is skipped";
    const Sprite* wide = SpriteLibrary::Find("wide");
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->Page, 0);
    EXPECT_EQ(wide->W, 100);
    EXPECT_EQ(wide->H, 50);
    EXPECT_EQ(device.PageCount(), 1);
}

// Sprites are rasterised at the output's scale (never above the manifest's), field sprites a
// little sparser than the default camera at that camera's density, so that they copy 1:1.
TEST(SpriteLibraryOutput, RasterSizeFollowsTheOutputScale) {
    TempAssets assets("output");
    assets.Write("square.svg", test::SolidSvg(64, 64, "#ff0000"));
    json sprites = json::array({
        {{"name", "panel"}, {"file", "square.svg"}, {"size", {200, 200}}, {"px", {200, 200}}, {"border", {40, 20, 40, 20}}},
        {{"name", "field"}, {"file", "square.svg"}, {"size", {0.8, 0.8}}, {"px", {104, 104}}},
        {{"name", "sparse"}, {"file", "square.svg"}, {"size", {1, 1}}, {"px", {32, 32}}},
        {{"name", "dense"}, {"file", "square.svg"}, {"size", {0.02, 0.02}}, {"px", {100, 100}}},
    });
    std::string manifest = assets.Manifest({{"sprites", sprites}});
    // Panel, sparse and dense follow their px times the output scale, capped at scale 1: at 720
    // lines the scale is 2/3, so 200 gives 133, 32 gives 21 and 100 gives 67, while 2160 lines
    // give the same as 1080. Field is 0.8 units wide with 104 pixels, or 130 a unit, just under
    // the camera's 135, so it is raised to 0.8 * 135 = 108 before scaling. Sparse, at 32 a unit,
    // is too far below to be raised.
    struct Case {
        int Width, Height;
        int Panel, Field, Sparse, Dense;  // raster widths
    };
    for (const Case& c : {Case{1920, 1080, 200, 108, 32, 100}, Case{1280, 720, 133, 72, 21, 67},
                          Case{480, 270, 50, 27, 8, 25}, Case{3840, 2160, 200, 108, 32, 100}}) {
        SCOPED_TRACE(c.Height);
        RenderDevice device;
        ASSERT_TRUE(device.Open({.Headless = true, .Width = c.Width, .Height = c.Height}));
        ASSERT_TRUE(SpriteLibrary::Load(manifest, &device));
        EXPECT_EQ(SpriteLibrary::Find("panel")->W, c.Panel);
        EXPECT_EQ(SpriteLibrary::Find("field")->W, c.Field);
        EXPECT_EQ(SpriteLibrary::Find("sparse")->W, c.Sparse);
        EXPECT_EQ(SpriteLibrary::Find("dense")->W, c.Dense);
        const Sprite& panel = *SpriteLibrary::Find("panel");
        // The ratio must hold to float precision, so borders have to stay fractional: 40 of 200 is
        // 0.2, but at a raster width of 133 a border rounded to 27 pixels would give 0.203.
        EXPECT_FLOAT_EQ(panel.Border[0] / static_cast<float>(panel.W), 0.2f) << "borders scale with the image";
        EXPECT_FLOAT_EQ(panel.Border[1] / static_cast<float>(panel.H), 0.1f);
        SpriteLibrary::Clear();
    }
}

// Panels stand behind text over the run and over other panels: what lies behind must not show.
TEST(SpriteLibraryGameArt, PanelsAreOpaqueInside) {
    std::ifstream manifestFile(std::string(HD_ASSET_DIR) + "/sprites/manifest.json");
    json manifest = json::parse(manifestFile);
    TempAssets assets{"panels"};
    json chosen = json::array();
    for (const json& sprite : manifest["sprites"]) {
        // Only the panel is taken from the real manifest, so the test does not rasterise the whole
        // set. Its file is written under the same relative path, which lets the unchanged entry
        // find it.
        if (sprite["name"] != "panel") continue;
        std::ifstream svg(std::string(HD_ASSET_DIR) + "/sprites/" + sprite["file"].get<std::string>());
        assets.Write(sprite["file"], std::string(std::istreambuf_iterator<char>(svg), {}));
        chosen.push_back(sprite);
    }
    // A missing or doubled panel entry ends the test here, before the sprite is looked up and
    // dereferenced.
    ASSERT_EQ(chosen.size(), 1u);
    RenderDevice device;
    ASSERT_TRUE(device.Open({.Headless = true, .Width = 1920, .Height = 1080}));
    ASSERT_TRUE(SpriteLibrary::Load(assets.Manifest({{"sprites", chosen}}), &device));
    const Sprite& panel = *SpriteLibrary::Find("panel");
    std::vector<test::Rgb> seen;
    // The same panel is drawn over red and then over green. A pixel that lets any of the
    // background through would differ between the two frames.
    for (Color behind : {Color{1, 0, 0, 1}, Color{0, 1, 0, 1}}) {
        device.BeginFrame(behind);
        device.DrawSliced(panel, {100, 100, 600, 400}, {1, 1, 1, 1});
        device.EndFrame();
        // The first point is the middle of the panel and the other two lie 20 pixels in from
        // opposite corners, so both the stretched centre and the parts near the border are
        // sampled.
        for (Vec2 at : {Vec2{400, 300}, Vec2{120, 120}, Vec2{680, 480}})
            seen.push_back(test::PixelAt(device, at.x, at.y));
    }
    SpriteLibrary::Clear();
    // Entries 0 to 2 were read over red and 3 to 5 over green, so i and i + 3 are the same point.
    // They are copied colours, and comparing them no longer needs the library.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(seen[i], seen[i + 3]) << "point " << i << " shows the colour behind";
}

TEST(SpriteLibraryFiles, MissingOrInvalidManifestFailsAndLeavesNothing) {
    TempAssets assets("badmanifest");
    // The text breaks off inside the array, so parsing fails. Load has to report that as false, as
    // it does for an absent file, without letting an exception out.
    assets.Write("bad.json", "{\"sprites\": [");
    EXPECT_FALSE(SpriteLibrary::Load((assets.Folder() / "none.json").string(), nullptr));
    EXPECT_FALSE(SpriteLibrary::Load((assets.Folder() / "bad.json").string(), nullptr));
    EXPECT_TRUE(SpriteLibrary::Manifest().empty());
}

TEST(ShelfPacker, PlacesPaddedImagesApartWithinPagesAndOpensNewPages) {
    // Pages are 256 pixels square and each image keeps a padding of one pixel on every side.
    ShelfPacker packer(256, 1);
    struct Placed {
        AtlasSlot Slot;
        int W, H;
    };
    std::vector<Placed> placed;
    // Tallest first, as the library feeds it.
    for (int h = 120; h >= 8; h -= 7) {
        for (int w : {90, 33, 17}) placed.push_back({packer.Insert(w, h), w, h});
    }
    // Seventeen heights in three widths make 51 images with 152320 pixels in all. Two pages hold
    // 131072, so one page can't be enough however well the images are packed.
    EXPECT_GT(packer.PageCount(), 1);
    for (std::size_t i = 0; i < placed.size(); ++i) {
        const Placed& a = placed[i];
        ASSERT_GE(a.Slot.Page, 0);
        // A slot is the corner of the image itself, with the padding outside it. That is why it
        // starts at 1 or later and why one more pixel must fit after the image's far edge.
        EXPECT_GE(a.Slot.X, 1);
        EXPECT_GE(a.Slot.Y, 1);
        EXPECT_LE(a.Slot.X + a.W + 1, 256);
        EXPECT_LE(a.Slot.Y + a.H + 1, 256);
        for (std::size_t j = 0; j < i; ++j) {
            // Each pair is compared once, and images on different pages may share coordinates. On
            // one page the two paddings add up: an image 90 wide at x 1 has its box end at 92, so
            // a neighbour to its right starts at 93 or later.
            const Placed& b = placed[j];
            if (a.Slot.Page != b.Slot.Page) continue;
            // Padded boxes must not overlap.
            bool apart = a.Slot.X + a.W + 1 <= b.Slot.X - 1 || b.Slot.X + b.W + 1 <= a.Slot.X - 1 ||
                         a.Slot.Y + a.H + 1 <= b.Slot.Y - 1 || b.Slot.Y + b.H + 1 <= a.Slot.Y - 1;
            EXPECT_TRUE(apart) << "images " << i << " and " << j << " overlap";
        }
    }
    EXPECT_EQ(packer.Insert(300, 10).Page, -1) << "an image larger than a page has no place";
}

// The ground is drawn as tiles that meet edge to edge; at an output scale that does not size the
// tile's raster exactly, its last row or column used to come out partly transparent, a thin dark
// seam across the field (1024 x 768, 1024 x 576). Every row and column of the drawn tiles is
// as bright as grass, at every shape and scale.
TEST(SpriteLibraryOutput, TheGroundTileIsOpaqueToItsEdgesAtEveryOutputSize) {
    for (auto [w, h] : {std::pair{1024, 768}, {1024, 576}, {1280, 590}, {1280, 720}, {1260, 540}, {1280, 960}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        RenderDevice device;
        ASSERT_TRUE(device.Open({.Headless = true, .Width = w, .Height = h}));
        ASSERT_TRUE(SpriteLibrary::Load(std::string(HD_ASSET_DIR) + "/sprites/manifest.json", &device));
        const Sprite* tile = SpriteLibrary::Find("ground_tile");
        ASSERT_NE(tile, nullptr);
        // Tiles at their raster size, a whole tile apart, over black.
        float tw = static_cast<float>(tile->W) / device.OutputScale();
        // Dividing by the output scale turns raster pixels into drawing units, so a tile covers as
        // many output pixels as its raster has and is neither stretched nor shrunk.
        float th = static_cast<float>(tile->H) / device.OutputScale();
        device.BeginFrame({0, 0, 0, 1});
        // Five by four tiles have to cover the largest of these outputs, since any black left
        // uncovered would be read below as a seam.
        for (int j = 0; j < 4; ++j) {
            for (int i = 0; i < 5; ++i) {
                Vec2 at{static_cast<float>(i) * tw, static_cast<float>(j) * th};
                Vec2 corners[4] = {at, at + Vec2{tw, 0}, at + Vec2{tw, th}, at + Vec2{0, th}};
                device.DrawQuad(*tile, corners, {}, {1, 1, 1, 1}, true);
            }
        }
        device.EndFrame();
        SDL_Surface* s = device.HeadlessSurface();
        // The minimum starts at the top of the channel's range, so one dim pixel is enough to
        // lower it. An average would hide a seam one pixel wide.
        int darkest = 255;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; x += 3) darkest = std::min(darkest, test::RawPixel(s, x, y).G);
        }
        EXPECT_GT(darkest, 70) << "no seam: grass is never this dark";
        SpriteLibrary::Clear();
    }
}

}  // namespace
}  // namespace hd
