// Camera follow, the segment leaps at their strict bounds, and a view that never shows a gap.
#include <gtest/gtest.h>

#include <cmath>

#include "content/ContentLibrary.h"
#include "pickups/ViewPlayer.h"
#include "platform/render/Camera.h"
#include "platform/scene/World.h"
#include "support/TestWorld.h"

namespace hd {
namespace {

struct Rig {
    World world;
    SceneObject& camera = world.Create("Main Camera");
    SceneObject& player = world.Create("Player");
    ViewPlayer& view = camera.Add<ViewPlayer>();
    Rig(int segments) {
        world.GameClock().SetFixedStep(1.0 / 60);
        view.VarTransform = Ref<Transform>(camera.Trans());
        view.PlayerTrans = Ref<Transform>(player.Trans());
        view.GrassSegments.clear();
        for (int i = 0; i < segments; ++i) {
            SceneObject& s = world.Create("Segment");
            s.Trans().SetPosition({(static_cast<float>(i % 3) - 1) * 7.2f, (static_cast<float>(i / 3) - 0.5f) * 4.8f, 0});
            view.GrassSegments.emplace_back(s.Trans());
        }
    }
    Vec3 Segment(int i) { return view.GrassSegments[static_cast<std::size_t>(i)]->Position(); }
};

TEST(ViewPlayerTest, LeapsOnlyPastTheStrictBoundsAndKeepsTheCameraAtMinusTen) {
    struct Case { Vec3 player; Vec3 expectSegment0; };
    // Segment 0 starts at (-7.2, -2.4).
    for (Case c : {Case{{5.8f, 0, 3}, {-7.2f, -2.4f, 0}}, Case{{5.81f, 0, 0}, {14.4f, -2.4f, 0}},
                   Case{{0, 2.6f, 0}, {-7.2f, -2.4f, 0}}, Case{{0, 2.61f, 0}, {-7.2f, 7.2f, 0}}}) {
        Rig rig(1);
        rig.player.Trans().SetPosition(c.player);
        rig.world.Frame(0);
        EXPECT_NEAR(rig.Segment(0).x, c.expectSegment0.x, 1e-4) << c.player.x << "," << c.player.y;
        EXPECT_NEAR(rig.Segment(0).y, c.expectSegment0.y, 1e-4) << c.player.x << "," << c.player.y;
        EXPECT_EQ(rig.camera.Trans().Position().z, -10);
    }
}

// Walking in every direction, the drawn ground always covers the camera's whole view.
TEST(ViewPlayerTest, GroundAlwaysCoversTheRunView) {
    float halfHeight = ContentLibrary::RunViewHalfHeight;
    float halfWidth = halfHeight * 1920.0f / 1080.0f;
    for (float heading : {0.0f, 33.0f, 90.0f, 147.0f, 200.0f, 270.0f, 321.0f}) {
        Rig rig(6);
        Vec2 step = Rotate({1, 0}, heading) * 0.09f;
        for (int frame = 0; frame < 1500; ++frame) {
            Vec3 p = rig.player.Trans().Position();
            rig.player.Trans().SetPosition({p.x + step.x, p.y + step.y, 0});
            rig.world.Frame(0);
            // Sample the view's edges and corners: each point must lie in some segment's drawn rectangle.
            for (float fx : {-1.0f, -0.5f, 0.0f, 0.5f, 1.0f}) {
                for (float fy : {-1.0f, 0.0f, 1.0f}) {
                    Vec2 q{p.x + step.x + fx * halfWidth, p.y + step.y + fy * halfHeight};
                    bool covered = false;
                    for (int i = 0; i < 6 && !covered; ++i) {
                        Vec3 s = rig.Segment(i);
                        covered = std::fabs(q.x - s.x) <= ContentLibrary::SegmentDrawWidth / 2 &&
                                  std::fabs(q.y - s.y) <= ContentLibrary::SegmentDrawHeight / 2;
                    }
                    ASSERT_TRUE(covered) << "gap at heading " << heading << " frame " << frame;
                }
            }
        }
    }
}

// The bound the drawn size allows: at most 1.4 + w/2 sideways and -0.2 + h/2 up or down.
TEST(ViewPlayerTest, ChosenViewFitsTheBoundOfTheSegmentSize) {
    float maxHalfHeight = -0.2f + ContentLibrary::SegmentDrawHeight / 2;
    float maxHalfWidth = 1.4f + ContentLibrary::SegmentDrawWidth / 2;
    EXPECT_LE(ContentLibrary::RunViewHalfHeight, maxHalfHeight);
    EXPECT_LE(ContentLibrary::RunViewHalfHeight * 16 / 9, maxHalfWidth);
}

}  // namespace
}  // namespace hd
