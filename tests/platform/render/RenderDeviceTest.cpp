// Drawing on a headless device, read back from its surface: sprites, clips, text, screen shapes, PNGs.
#include <gtest/gtest.h>

#include <SDL2/SDL_image.h>

#include <algorithm>

#include "RenderTestAssets.h"
#include "platform/render/SpriteLibrary.h"

namespace hd {
namespace {

using test::Rgb;

// Rgb equality has no tolerance: a pixel one step off in a single channel fails, and so does the
// -1 colour that RawPixel gives for a point outside the surface.
const Rgb Red{255, 0, 0}, Green{0, 255, 0}, Blue{0, 0, 255}, White{255, 255, 255}, Black{0, 0, 0};

// Each test gets its own headless device of 1920 x 1080 and a freshly loaded library. At that size
// the logical screen matches the output, so the scale is 1 and the coordinates in these tests can
// be read as pixels, counted from the bottom left.
class RenderDeviceTest : public ::testing::Test {
protected:
    // The device opens before the library loads because Load is handed a pointer to it. A failed
    // ASSERT here keeps the test body from running, so the tests can dereference quad and panel
    // without checking them again.
    void SetUp() override {
        ASSERT_TRUE(device.Open({.Headless = true, .Width = 1920, .Height = 1080}));
        assets.Write("quad.svg", test::QuadrantSvg(64));
        // A red frame 16 pixels wide around a green middle.
        assets.Write("panel.svg", test::SvgOpen(64, 64) + R"(<rect width="64" height="64" fill="#ff0000"/>)" +
                                      R"(<rect x="16" y="16" width="32" height="32" fill="#00ff00"/></svg>)");
        // The JSON library turns a braced list into an object when each element is a pair starting
        // with a string. That is why each {"name", ...} group becomes an object while {1, 1} stays
        // an array. The border of 16 on each side matches the red frame in panel.svg.
        nlohmann::json sprites = {{{"name", "quad"}, {"file", "quad.svg"}, {"size", {1, 1}}, {"px", {64, 64}}},
                                  {{"name", "panel"},
                                   {"file", "panel.svg"},
                                   {"size", {64, 64}},
                                   {"px", {64, 64}},
                                   {"border", {16, 16, 16, 16}}}};
        ASSERT_TRUE(SpriteLibrary::Load(assets.Manifest({{"sprites", sprites}}), &device));
        quad = SpriteLibrary::Find("quad");
        panel = SpriteLibrary::Find("panel");
        ASSERT_NE(quad, nullptr);
        ASSERT_NE(panel, nullptr);
    }
    // The library is static and would carry its sprites into the next test. TearDown runs before
    // the fixture's members are destroyed, so the device passed to Load still exists when the
    // library is emptied.
    void TearDown() override { SpriteLibrary::Clear(); }
    Rgb At(float x, float y) const { return test::PixelAt(device, x, y); }

    // Declared before the device, so it is destroyed after it: the folder stays on disk until the
    // device is gone.
    test::TempAssets assets{"device"};
    RenderDevice device;
    // Raw pointers into the library, looked up again for each test; they must not be used after
    // Clear.
    const Sprite* quad = nullptr;
    const Sprite* panel = nullptr;
};

// The sprite is centred on (400, 300) and 200 units across, so it covers 300..500 by 200..400 and
// the four probes hit the middles of its quarters. For {90, -200}: mirroring gives green, red over
// white, blue; the quarter turn then moves red to the top left, green to the bottom left, blue to
// the top right and white to the bottom right.
TEST_F(RenderDeviceTest, SpriteLandsOnItsScreenPixelsUprightAndTurned) {
    struct Case {
        float Rotation;
        float Width;  // negative: mirrored
        Rgb TopLeft, TopRight, BottomLeft, BottomRight;
    };
    // Positive rotation turns counter-clockwise: the top-left quarter moves to the bottom-left.
    // A mirrored image is mirrored first, then turned.
    for (const Case& c : {Case{0, 200, Red, Green, Blue, White}, Case{90, 200, Green, White, Red, Blue},
                          Case{0, -200, Green, Red, White, Blue}, Case{90, -200, Red, Blue, Green, White},
                          Case{180, 200, White, Blue, Green, Red}}) {
        // The probes are the same for every case, so a failure needs the rotation and width to
        // tell which one it came from.
        SCOPED_TRACE(testing::Message() << c.Rotation << " " << c.Width);
        device.BeginFrame({0, 0, 0, 1});
        device.DrawSprite(*quad, {400, 300}, {c.Width, 200}, c.Rotation, {1, 1, 1, 1});
        device.EndFrame();
        EXPECT_EQ(At(350, 350), c.TopLeft);
        EXPECT_EQ(At(450, 350), c.TopRight);
        EXPECT_EQ(At(350, 250), c.BottomLeft);
        EXPECT_EQ(At(450, 250), c.BottomRight);
        // 10 units above the top edge at 400; the next probe is 10 units left of the edge at 300.
        EXPECT_EQ(At(400, 410), Black) << "nothing beyond the sprite's top edge";
        EXPECT_EQ(At(290, 300), Black) << "nothing beyond the sprite's left edge";
    }
    // Five frames were drawn with one sprite each, and one quad is expected: the count belongs to
    // the last frame and does not add up over frames.
    EXPECT_EQ(device.LastStats().Quads, 1);
}

// Off screen the blitter copies from a page's pixels; a turned quad that must meet its neighbours
// goes through SDL's triangles instead, which need the page as a texture made there and then.
TEST_F(RenderDeviceTest, AJoinedTurnedQuadIsDrawnFromThePageToo) {
    Vec2 c{400, 300};
    // Corners follow the image's bottom left, bottom right, top right, top left, each already
    // turned by 90 degrees. The image's bottom left offset (-100, -100) becomes (100, -100), for
    // example. Another order would flip or turn the picture.
    Vec2 corners[4] = {c + Vec2{100, -100}, c + Vec2{100, 100}, c + Vec2{-100, 100}, c + Vec2{-100, -100}};
    device.BeginFrame({0, 0, 0, 1});
    // The final true asks for the joined drawing that this test is about; the colours must match
    // those of the 90 degree case drawn by DrawSprite.
    device.DrawQuad(*quad, corners, {}, {1, 1, 1, 1}, true);
    device.EndFrame();
    // A quarter turn counter-clockwise, as DrawSprite at 90 degrees.
    EXPECT_EQ(At(350, 350), Green);
    EXPECT_EQ(At(450, 350), White);
    EXPECT_EQ(At(350, 250), Red);
    EXPECT_EQ(At(450, 250), Blue);
}

// The first panel covers 100..500 by 100..300 and keeps its 16 unit borders, though the image is
// stretched from 64 x 64. Probes 8 units inside an edge must be red and those 24 units inside
// green, while 4 units outside must stay black.
TEST_F(RenderDeviceTest, SlicedPanelKeepsItsBordersAndShrinksThemInSmallRects) {
    device.BeginFrame({0, 0, 0, 1});
    device.DrawSliced(*panel, {100, 100, 400, 200}, {1, 1, 1, 1});
    // Two borders of 16 need 32 units but the rectangle has 20, so they have to share it.
    device.DrawSliced(*panel, {700, 100, 20, 20}, {1, 1, 1, 1});
    device.EndFrame();
    struct Case {
        // This field hides the fixture's At only within the struct; the loop below still calls the
        // fixture's function.
        Vec2 At;
        Rgb Colour;
    };
    for (const Case& c :
         {Case{{108, 200}, Red}, Case{{124, 200}, Green}, Case{{492, 200}, Red}, Case{{476, 200}, Green},
          Case{{300, 108}, Red}, Case{{300, 124}, Green}, Case{{300, 292}, Red}, Case{{300, 200}, Green},
          Case{{96, 200}, Black}, Case{{300, 304}, Black},
          // 20 units leave no middle: both borders shrink to 10.
          Case{{703, 103}, Red}, Case{{717, 117}, Red}, Case{{708, 112}, Red}}) {
        EXPECT_EQ(At(c.At.x, c.At.y), c.Colour) << c.At.x << "," << c.At.y;
    }
}

// The outer clip covers 200..600 by 200..600 and the inner one 400..800 by 100..400. In the first
// frame the red fill paints over the white one, so it shows what PopClip restores; the second
// frame leaves the red out and shows the intersection itself.
TEST_F(RenderDeviceTest, NestedClipsIntersectAndBatchesSplitAtClipChanges) {
    device.BeginFrame({0, 0, 0, 1});
    // Drawn before any clip is pushed. It must still show at (50, 50), outside both clips, so a
    // later PushClip in the same frame must not reach back to it.
    device.DrawRect({0, 0, 100, 100}, {0, 0, 1, 1});
    device.PushClip({200, 200, 400, 400});
    device.PushClip({400, 100, 400, 300});  // leaves 400..600 x 200..400
    device.DrawRect({0, 0, 1920, 1080}, {1, 1, 1, 1});
    // Removes only the inner clip, so the red fill is still held to the outer one and reaches
    // (300, 300), where the white fill could not.
    device.PopClip();
    device.DrawRect({0, 0, 1920, 1080}, {1, 0, 0, 1});
    device.PopClip();
    device.DrawRect({1800, 1000, 50, 50}, {0, 1, 0, 1});
    device.EndFrame();
    EXPECT_EQ(At(500, 300), Red) << "the outer clip alone lets the later fill through";
    EXPECT_EQ(At(300, 300), Red);
    // This point lies inside the inner clip's own rectangle, so it would be painted if PushClip
    // replaced the outer clip instead of intersecting with it.
    EXPECT_EQ(At(700, 300), Black) << "outside the outer clip";
    EXPECT_EQ(At(500, 150), Black);
    EXPECT_EQ(At(50, 50), Blue);
    EXPECT_EQ(At(1820, 1020), Green) << "drawing after the clips is not clipped";

    device.BeginFrame({0, 0, 0, 1});
    device.PushClip({200, 200, 400, 400});
    device.PushClip({400, 100, 400, 300});
    device.DrawRect({0, 0, 1920, 1080}, {1, 1, 1, 1});
    device.PopClip();
    device.PopClip();
    device.EndFrame();
    EXPECT_EQ(At(500, 300), White) << "inside both clips";
    EXPECT_EQ(At(300, 300), Black) << "inside the outer clip only";
    EXPECT_EQ(At(700, 150), Black) << "inside the inner clip only";
}

// The bounding box of lit pixels within a screen rect, in screen units.
Rect InkBounds(const RenderDevice& device, Rect area) {
    // The box starts inside out, so the first lit pixel sets all four sides. If none is found x1
    // stays below x0, which the return turns into an empty Rect.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (float y = area.y; y < area.y + area.h; y += 1) {
        for (float x = area.x; x < area.x + area.w; x += 1) {
            Rgb c = test::PixelAt(device, x, y);
            // Skips the black background and the faintest rim of smoothed glyphs, which would
            // widen the box. Points off the output give -1 per channel and are skipped as well.
            if (c.R + c.G + c.B < 120) continue;
            x0 = std::min(x0, x);
            // The far side is one past the pixel, so a single lit pixel at x = 10 gives 10..11, a
            // width of 1 and not 0.
            x1 = std::max(x1, x + 1);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y + 1);
        }
    }
    return x1 < x0 ? Rect{} : Rect{x0, y0, x1 - x0, y1 - y0};
}

// The strongest value of one channel over the area; the member pointer picks the channel. The
// result starts at 0, so an empty area or points off the output, which read as -1, give 0.
int Brightest(const RenderDevice& device, Rect area, int Rgb::*channel) {
    int best = 0;
    for (float y = area.y; y < area.y + area.h; y += 1) {
        for (float x = area.x; x < area.x + area.w; x += 1) best = std::max(best, test::PixelAt(device, x, y).*channel);
    }
    return best;
}

// TextRenders counts over the device's whole life, so each expectation builds on the one before: 1
// for the first text, still 1 after colour changes, then 2 for new text, 3 for a new size and 4
// for a new alignment.
TEST_F(RenderDeviceTest, TextRendersOnceUntilItChangesAndTakesWidgetColourByModulation) {
    // The first run has no colour of its own and takes the widget's; the second brings green,
    // which is multiplied by the widget's colour.
    std::vector<TextRun> runs{{"Hello", false, std::nullopt}, {" there", true, Color{0, 1, 0, 1}}};
    TextStyle style{.FontSize = 48, .Align = TextAlign::Left, .VAlign = TextVAlign::Middle};
    Rect rect{100, 500, 800, 100};
    // Narrow enough to hold only the start of the text, so the green run cannot affect what is
    // measured for the plain one.
    Rect hello{100, 500, 100, 100};  // the plain run comes first
    // The id 7 is the same for every call, so all frames concern one piece of text and a rise in
    // TextRenders means that this text was rendered anew.
    auto frame = [&](const std::vector<TextRun>& r, const TextStyle& s, Color colour) {
        device.BeginFrame({0, 0, 0, 1});
        device.DrawText(7, r, rect, s, colour);
        device.EndFrame();
    };
    frame(runs, style, {1, 0, 0, 1});
    EXPECT_EQ(device.TextRenders(), 1);
    EXPECT_GT(Brightest(device, hello, &Rgb::R), 200);
    EXPECT_LT(Brightest(device, hello, &Rgb::G), 40);
    EXPECT_LT(Brightest(device, rect, &Rgb::G), 40) << "a green run times a red widget shows nothing green";

    frame(runs, style, {1, 1, 1, 0.5f});
    // Only this second frame is probed. Cyan times the plain run gives cyan and cyan times the
    // green run gives green, so green is bright and no red may remain from the first rendering.
    frame(runs, style, {0, 1, 1, 1});
    EXPECT_EQ(device.TextRenders(), 1) << "colour and alpha changes modulate the cached text";
    EXPECT_GT(Brightest(device, rect, &Rgb::G), 200);
    EXPECT_LT(Brightest(device, rect, &Rgb::R), 40);

    std::vector<TextRun> changed = runs;
    changed[1].Text = " you";
    frame(changed, style, {1, 1, 1, 1});
    EXPECT_EQ(device.TextRenders(), 2);
    TextStyle bigger = style;
    bigger.FontSize = 60;
    frame(changed, bigger, {1, 1, 1, 1});
    // Drawn a second time unchanged: the count below must be 3 and not 4.
    frame(changed, bigger, {1, 1, 1, 1});
    EXPECT_EQ(device.TextRenders(), 3);
    Rect inkLeft = InkBounds(device, rect);
    // The margin of 8 allows for the gap between a glyph's origin and its first lit pixel.
    EXPECT_NEAR(inkLeft.x, rect.x, 8) << "left aligned";

    bigger.Align = TextAlign::Right;
    frame(changed, bigger, {1, 1, 1, 1});
    EXPECT_EQ(device.TextRenders(), 4);
    Rect inkRight = InkBounds(device, rect);
    EXPECT_NEAR(inkRight.x + inkRight.w, rect.x + rect.w, 8) << "right aligned";
    // Alignment moves the text without changing its shape, so the ink is equally wide apart from
    // rounding.
    EXPECT_NEAR(inkRight.w, inkLeft.w, 2);
}

// The rectangle spans x 200..380 and y 200..800, too narrow for the five words at size 40 on one
// line. The heights tell the line count: under 60 for one line, between 110 and 160 for three.
TEST_F(RenderDeviceTest, WrappingBreaksLinesAtTheRectWidth) {
    std::vector<TextRun> runs{{"one two three four five", false, std::nullopt}};
    Rect rect{200, 200, 180, 600};
    auto ink = [&](bool wrap) {
        device.BeginFrame({0, 0, 0, 1});
        // The two layouts use different ids, so neither can be answered with the other's rendered
        // text.
        device.DrawText(wrap ? 2 : 1, runs, rect, {.FontSize = 40, .Wrap = wrap}, {1, 1, 1, 1});
        device.EndFrame();
        // Searches out to x = 700, well past the rectangle's right edge at 380, or overflowing
        // text would go unnoticed.
        return InkBounds(device, {0, 0, 700, 1080});
    };
    Rect single = ink(false), wrapped = ink(true);
    EXPECT_GT(single.w, rect.w) << "without wrapping the line overflows";
    EXPECT_LT(single.h, 60);
    EXPECT_LE(wrapped.w, rect.w);
    EXPECT_GT(wrapped.h, 110) << "three lines: one two / three / four five";
    EXPECT_LT(wrapped.h, 160);
    EXPECT_NEAR(wrapped.y + wrapped.h / 2, rect.y + rect.h / 2, 12) << "centred vertically as a block";
}

// The logical screen holds 1920 x 1080 and grows on its long side to fill the output from 4:3
// to 21:9: points of the output map to it and drawing reaches every edge. Beyond that range the
// nearest shape sits centred between black bars, and nothing is drawn on them.
TEST(RenderDeviceShapes, TheScreenFillsTheOutputFromFourByThreeToTwentyOneByNine) {
    struct Case {
        int W, H;
        Vec2 Screen;
        SDL_Rect Box;  // output pixels the screen covers
    };
    // At 1024 x 768 the width stays 1920 and the height becomes 1920 * 768 / 1024 = 1440. At 1280
    // x 590 the height stays 1080 and the width becomes 1080 * 1280 / 590 = 2343.05. 1280 x 360 is
    // wider than 21:9, so the box is 360 * 21 / 9 = 840 wide with bars of (1280 - 840) / 2 = 220.
    // 800 x 1000 is taller than 4:3, so the box is 600 high with bars of 200.
    for (const Case& c : {Case{1024, 768, {1920, 1440}, {0, 0, 1024, 768}},
                          Case{1280, 720, {1920, 1080}, {0, 0, 1280, 720}},
                          Case{1280, 590, {2343.05f, 1080}, {0, 0, 1280, 590}},
                          Case{1260, 540, {2520, 1080}, {0, 0, 1260, 540}},
                          Case{1280, 360, {2520, 1080}, {220, 0, 840, 360}},
                          Case{800, 1000, {1920, 1440}, {0, 200, 800, 600}}}) {
        SCOPED_TRACE(testing::Message() << c.W << "x" << c.H);
        RenderDevice device;
        ASSERT_TRUE(device.Open({.Headless = true, .Width = c.W, .Height = c.H}));
        const ScreenShape& shape = device.Shape();
        EXPECT_NEAR(shape.Size.x, c.Screen.x, 0.05f);
        EXPECT_NEAR(shape.Size.y, c.Screen.y, 0.05f);
        EXPECT_EQ(ScreenShape::Current().Size.x, shape.Size.x) << "what cameras and canvases read";
        // The scale comes from the box and not from the whole output: for 800 x 1000 it is 600 /
        // 1440, leaving the bars out.
        EXPECT_NEAR(device.OutputScale(), static_cast<float>(c.Box.h) / shape.Size.y, 1e-4f);

        // Normalized y runs downwards while screen y runs upwards, so (1, 0) is the top right
        // corner and maps to the full size.
        Vec2 centre = device.NormalizedToScreen(0.5f, 0.5f), corner = device.NormalizedToScreen(1, 0);
        EXPECT_NEAR(centre.x, shape.Size.x / 2, 0.01f);
        EXPECT_NEAR(centre.y, shape.Size.y / 2, 0.01f);
        EXPECT_NEAR(corner.x, shape.Size.x, 0.01f);
        EXPECT_NEAR(corner.y, shape.Size.y, 0.01f);
        // Window points include the bars: at 1280 x 360 the window point (220, 180) is the
        // screen's left edge at half height, (0, 540).
        Vec2 left = device.WindowToScreen(c.Box.x, c.Box.y + c.Box.h / 2);
        EXPECT_NEAR(left.x, 0, 0.01f);
        EXPECT_NEAR(left.y, shape.Size.y / 2, 1);

        // A square in each corner of the screen lands in that corner of the box; a rectangle far
        // larger than the screen leaves the bars black.
        device.BeginFrame({0, 0, 0, 1});
        const float side = 100;
        for (Vec2 at : {Vec2{0, 0}, Vec2{shape.Size.x - side, 0}, Vec2{0, shape.Size.y - side},
                        Vec2{shape.Size.x - side, shape.Size.y - side}}) {
            device.DrawRect({at.x, at.y, side, side}, {1, 1, 1, 1});
        }
        device.EndFrame();
        // Fetched once and probed again after the second frame, so the device has to keep drawing
        // into the same surface.
        SDL_Surface* s = device.HeadlessSurface();
        // The last pixels inside the box, hence the -1: for 1280 x 360 the columns run from 220 to
        // 1059. Rows count from the top here, as in the surface.
        int x0 = c.Box.x, y0 = c.Box.y, x1 = c.Box.x + c.Box.w - 1, y1 = c.Box.y + c.Box.h - 1;
        for (auto [x, y] : {std::pair{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}}) {
            EXPECT_EQ(test::RawPixel(s, x, y), White) << "box corner " << x << "," << y;
        }
        // Two pixels past the inner edge of a corner square: at a scale of 1/3 that is 33 + 2 =
        // 35. Black there shows the squares were scaled and did not flood the box.
        int inset = static_cast<int>(side * device.OutputScale()) + 2;
        EXPECT_EQ(test::RawPixel(s, x0 + inset, y0 + inset), Black);
        EXPECT_EQ(test::RawPixel(s, x1 - inset, y1 - inset), Black);

        // Cleared to blue and filled with white, so a bar that is still black was touched neither
        // by the clear colour nor by the oversized rectangle.
        device.BeginFrame({0, 0, 1, 1});
        device.DrawRect({-5000, -5000, 10000, 10000}, {1, 1, 1, 1});
        device.EndFrame();
        EXPECT_EQ(test::RawPixel(s, x0, y0), White);
        // Only the last two cases have bars, one at the sides and one above and below. The probes
        // sit one pixel outside the box, such as columns 219 and 1060.
        if (x0 > 0) {
            EXPECT_EQ(test::RawPixel(s, x0 - 1, c.H / 2), Black) << "the left bar";
            EXPECT_EQ(test::RawPixel(s, x1 + 1, c.H / 2), Black) << "the right bar";
        }
        if (y0 > 0) {
            EXPECT_EQ(test::RawPixel(s, c.W / 2, y0 - 1), Black) << "the top bar";
            EXPECT_EQ(test::RawPixel(s, c.W / 2, y1 + 1), Black) << "the bottom bar";
        }
    }
}

// Opens the fixture's device again at another size, so the PNG has to follow the current output
// and not the first 1920 x 1080.
TEST_F(RenderDeviceTest, ScreenshotIsWrittenAsPngOfTheOutputSize) {
    device.Open({.Headless = true, .Width = 1280, .Height = 720});
    std::string path = (assets.Folder() / "shot.png").string();
    // The request comes before the frame it should capture, and the result is read only after
    // EndFrame.
    device.RequestScreenshot(path);
    device.BeginFrame({0, 0, 1, 1});
    device.EndFrame();
    ASSERT_TRUE(device.LastScreenshotOk());
    SDL_Surface* png = IMG_Load(path.c_str());
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(png->w, 1280);
    EXPECT_EQ(png->h, 720);
    EXPECT_EQ(test::RawPixel(png, 640, 360), Blue);
    SDL_FreeSurface(png);

    // The parent folder does not exist, so the file cannot be written. The flag was true after the
    // first shot and must turn false again, so it describes the latest request.
    device.RequestScreenshot((assets.Folder() / "no_such_folder" / "shot.png").string());
    device.BeginFrame({0, 0, 1, 1});
    device.EndFrame();
    EXPECT_FALSE(device.LastScreenshotOk());
}

// Needs a device with a window, so it does without the fixture and its headless one. No surface
// can be probed here, and the picture is read back through a screenshot.
TEST(RenderDeviceWindow, OpensAWindowOnTheDummyDriverAndMapsItsPoints) {
    // Set before Open because SDL chooses its video driver when video starts. The 1 replaces a
    // value already in the environment.
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
    test::TempAssets assets("window");
    RenderDevice device;
    ASSERT_TRUE(device.Open({.Width = 1560, .Height = 720}));
    EXPECT_EQ(device.HeadlessSurface(), nullptr);
    // 19.5:9: the screen is 2340 x 1080 and fills the window.
    Vec2 centre = device.WindowToScreen(780, 360);
    EXPECT_NEAR(centre.x, 1170, 0.01f);
    EXPECT_NEAR(centre.y, 540, 0.01f);
    // The bottom right corner: the full width of 1080 * 1560 / 720 = 2340, and y = 0 since screen
    // y runs upwards.
    Vec2 corner = device.NormalizedToScreen(1, 1);
    EXPECT_NEAR(corner.x, 2340, 0.01f);
    EXPECT_NEAR(corner.y, 0, 0.01f);
    std::string path = (assets.Folder() / "window.png").string();
    device.RequestScreenshot(path);
    device.BeginFrame({1, 0, 0, 1});
    device.EndFrame();
    ASSERT_TRUE(device.LastScreenshotOk());
    SDL_Surface* png = IMG_Load(path.c_str());
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(png->w, 1560) << "the whole window";
    EXPECT_EQ(png->h, 720);
    // The middle of each outermost row and column is red, so the frame reaches all four sides with
    // no bars.
    for (auto [x, y] : {std::pair{0, 360}, {1559, 360}, {780, 0}, {780, 719}}) EXPECT_EQ(test::RawPixel(png, x, y), Red);
    SDL_FreeSurface(png);
}

}  // namespace
}  // namespace hd
