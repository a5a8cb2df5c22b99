// Anchored positions against the transform's local position, and rectangles on the canvas.
#include <gtest/gtest.h>

#include "UiTestKit.h"
#include "platform/render/ScreenShape.h"

namespace hd {
namespace {

using uitest::Format;

// Places rectangles under a centred panel or on the canvas and compares their world rectangles
// with numbers worked out by hand. These are printed as x, y, width and height from the corner
// with the smallest x and y, and y grows upwards. Anchors, pivot and anchored position give the
// transform's local position, which the parents' positions and scales then carry into the world.
// The last test also changes the shared screen shape and has to put it back.
class RectTransformTest : public uitest::UiFixture {
protected:
    void SetUp() override {
        // Goes first, as the panel is created under the fixture's canvas.
        UiFixture::SetUp();
        // 400 x 200, centred on the canvas: its pivot sits at (960, 540).
        panel = &world.Create("Panel", canvas);
        auto& rect = panel->Add<RectTransform>();
        rect.SizeDelta = {400, 200};
        rect.SetAnchoredPosition({0, 0});
    }
    SceneObject* panel = nullptr;
};

TEST_F(RectTransformTest, CanvasCoversTheScreenFromTheOrigin) {
    const RectTransform* rect = canvas->Get<RectTransform>();
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(Format(rect->WorldRect()), "0,0,1920,1080");
    // A local position is that of the pivot, here the middle of 1920 x 1080, not of a corner.
    EXPECT_EQ(panel->Trans().LocalPosition(), Vec3(960, 540, 0));
}

TEST_F(RectTransformTest, AnchoredPositionMapsOntoTheLocalPositionForPointAndStretchedAnchors) {
    struct Case {
        const char* name;
        Vec2 anchorMin, anchorMax, pivot, sizeDelta, anchored;
        Vec2 local;  // relative to the panel's pivot (its centre)
        const char* worldRect;
    };
    // The anchored position counts from the point that the pivot's fraction picks in the anchor
    // box. For the right half that box spans x 0 to 200 from the panel's centre and pivot 1 picks
    // 200, so local x is 200 - 4 = 196 and the left edge 960 + 196 - 200 = 956. The size is the
    // box plus sizeDelta: 400 - 20 = 380 for the stretched one.
    const Case cases[] = {
        {"centre", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 100}, {10, 20}, {10, 20}, "920,510,100,100"},
        {"top right corner", {1, 1}, {1, 1}, {1, 1}, {50, 20}, {-10, -10}, {190, 90}, "1100,610,50,20"},
        {"bottom left", {0, 0}, {0, 0}, {0, 0}, {30, 30}, {5, 5}, {-195, -95}, "765,445,30,30"},
        {"stretched with a margin", {0, 0}, {1, 1}, {0.5f, 0.5f}, {-20, -20}, {0, 0}, {0, 0}, "770,450,380,180"},
        {"top strip", {0, 1}, {1, 1}, {0, 1}, {0, 30}, {5, -5}, {-195, 95}, "765,605,400,30"},
        {"right half", {0.5f, 0}, {1, 1}, {1, 0.5f}, {0, 0}, {-4, 6}, {196, 6}, "956,446,200,200"},
    };
    for (const Case& c : cases) {
        SceneObject& o = world.Create(c.name, panel);
        auto& rect = o.Add<RectTransform>();
        rect.AnchorMin = c.anchorMin;
        rect.AnchorMax = c.anchorMax;
        rect.Pivot = c.pivot;
        rect.SizeDelta = c.sizeDelta;
        // Comes after the anchors and pivot, since it is turned into a local position against
        // them.
        rect.SetAnchoredPosition(c.anchored);
        EXPECT_EQ(o.Trans().LocalPosition().XY(), c.local) << c.name;
        EXPECT_EQ(Format(rect.WorldRect()), c.worldRect) << c.name;
        // The local position is the truth: moving the transform moves the anchored position.
        o.Trans().SetLocalPosition({c.local.x + 3, c.local.y - 7, 0});
        EXPECT_EQ(rect.AnchoredPosition(), c.anchored + Vec2(3, -7)) << c.name;
    }
}

TEST_F(RectTransformTest, WorldRectFollowsTheParentChainsPositionAndScale) {
    SceneObject& corner = world.Create("corner", panel);
    auto& rect = corner.Add<RectTransform>();
    rect.AnchorMin = rect.AnchorMax = rect.Pivot = {1, 1};
    rect.SizeDelta = {50, 20};
    rect.SetAnchoredPosition({-10, -10});
    // Scales about the panel's pivot at 960,540. The corner's local 190,90 counts as 95,45, so its
    // top right is at 1055,585; at 25 x 10 it then starts at 1030,575.
    panel->Trans().SetLocalScale(0.5f);
    EXPECT_EQ(Format(panel->Get<RectTransform>()->WorldRect()), "860,490,200,100");
    EXPECT_EQ(Format(rect.WorldRect()), "1030,575,25,10");
    // Only the parent moves. The child shifts by the full 100,-40, because the panel's scale
    // applies to what is inside it and not to its own position.
    panel->Get<RectTransform>()->SetAnchoredPosition({100, -40});
    EXPECT_EQ(Format(rect.WorldRect()), "1130,535,25,10");
    EXPECT_EQ(rect.Size(), Vec2(50, 20)) << "size is unscaled";
}

// A window that changes shape (a phone turned, F11): the canvas takes the new widget area and
// every widget stays where its anchors put it, nested and stretched ones included.
TEST_F(RectTransformTest, ANewScreenShapeKeepsEveryWidgetOnItsAnchors) {
    auto add = [&](const char* name, SceneObject* parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 size,
                   Vec2 anchored) -> RectTransform& {
        auto& rect = world.Create(name, parent).Add<RectTransform>();
        rect.AnchorMin = anchorMin;
        rect.AnchorMax = anchorMax;
        rect.Pivot = pivot;
        rect.SizeDelta = size;
        rect.SetAnchoredPosition(anchored);
        return rect;
    };
    RectTransform& corner = add("bottom right", canvas, {1, 0}, {1, 0}, {0.5f, 0.5f}, {220, 220}, {-260, 280});
    RectTransform& full = add("full", canvas, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    RectTransform& inFull =
        add("bottom left in full", &full.Object(), {0, 0}, {0, 0}, {0.5f, 0.5f}, {280, 280}, {450, 450});
    RectTransform& away = add("pushed aside", canvas, {0, 0}, {1, 1}, {0, 0}, {0, 0}, {-2000, 0});
    // Depends on its parent's new width as well as its shift: at 2520 wide the left edge is -2000
    // + 1260 + 230 - 210 = -720.
    RectTransform& inAway =
        add("centre of pushed", &away.Object(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {420, 120}, {230, -180});
    struct Case {
        float W, H;
        const char *Screen, *Corner, *Panel, *InFull, *Away, *InAway;
    };
    // Wider, then taller, then back to the starting shape. The same widgets go through all three,
    // so the return also shows that repeated fitting leaves no drift.
    for (const Case& c : {Case{2520, 1080, "0,0,2520,1080", "2150,170,220,220", "1060,440,400,200", "310,310,280,280",
                               "-2000,0,2520,1080", "-720,300,420,120"},
                          Case{1920, 1440, "0,0,1920,1440", "1550,170,220,220", "760,620,400,200", "310,310,280,280",
                               "-2000,0,1920,1440", "-1020,480,420,120"},
                          Case{1920, 1080, "0,0,1920,1080", "1550,170,220,220", "760,440,400,200", "310,310,280,280",
                               "-2000,0,1920,1080", "-1020,300,420,120"}}) {
        SCOPED_TRACE(testing::Message() << c.W << "x" << c.H);
        // The shape must be current before FitAll, which fits the canvases to it.
        ScreenShape::SetCurrent(ScreenShape::ForOutput(c.W, c.H));
        Canvas::FitAll();
        EXPECT_EQ(Format(canvas->Get<RectTransform>()->WorldRect()), c.Screen);
        EXPECT_EQ(Format(corner.WorldRect()), c.Corner) << "the same distance from the bottom-right corner";
        EXPECT_EQ(Format(panel->Get<RectTransform>()->WorldRect()), c.Panel) << "centred";
        EXPECT_EQ(Format(full.WorldRect()), c.Screen);
        EXPECT_EQ(Format(inFull.WorldRect()), c.InFull);
        EXPECT_EQ(Format(away.WorldRect()), c.Away) << "still anchored bottom-left at -2000";
        EXPECT_EQ(Format(inAway.WorldRect()), c.InAway);
    }
    // The current shape is static and outlives this test, so it is reset for those that run after.
    ScreenShape::SetCurrent({});
}

}  // namespace
}  // namespace hd
