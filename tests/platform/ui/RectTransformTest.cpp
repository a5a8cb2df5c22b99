// Anchored positions against the transform's local position, and rectangles on the canvas.
#include <gtest/gtest.h>

#include "UiTestKit.h"

namespace hd {
namespace {

using uitest::Format;

class RectTransformTest : public uitest::UiFixture {
protected:
    void SetUp() override {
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
    EXPECT_EQ(panel->Trans().LocalPosition(), Vec3(960, 540, 0));
}

TEST_F(RectTransformTest, AnchoredPositionMapsOntoTheLocalPositionForPointAndStretchedAnchors) {
    struct Case {
        const char* name;
        Vec2 anchorMin, anchorMax, pivot, sizeDelta, anchored;
        Vec2 local;  // relative to the panel's pivot (its centre)
        const char* worldRect;
    };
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
    panel->Trans().SetLocalScale(0.5f);
    EXPECT_EQ(Format(panel->Get<RectTransform>()->WorldRect()), "860,490,200,100");
    EXPECT_EQ(Format(rect.WorldRect()), "1030,575,25,10");
    panel->Get<RectTransform>()->SetAnchoredPosition({100, -40});
    EXPECT_EQ(Format(rect.WorldRect()), "1130,535,25,10");
    EXPECT_EQ(rect.Size(), Vec2(50, 20)) << "size is unscaled";
}

}  // namespace
}  // namespace hd
