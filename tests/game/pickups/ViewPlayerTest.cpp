// Camera follow, the segment leaps at their strict bounds, and a view that never shows a gap at any screen shape.
#include <gtest/gtest.h>

#include <cmath>

#include "content/ContentLibrary.h"
#include "pickups/ViewPlayer.h"
#include "platform/render/Camera.h"
#include "platform/render/ScreenShape.h"
#include "platform/render/SpriteRenderer.h"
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

// The run camera at each screen shape: its half view height, chosen as the reference's scale where
// that fits, smaller where the view would reach the ground's bound or the circle where objects
// spawn. Walking in every direction, the drawn ground covers the whole view, and nothing that
// spawns lies in it.
TEST(ViewPlayerTest, AtEveryScreenShapeTheGroundCoversTheRunViewAndNothingSpawnsInIt) {
    struct Case {
        const char* Name;
        float W, H;
        float HalfHeight;
    };
    const Case cases[] = {
        {"4:3", 4, 3, 5.31f}, {"16:9", 16, 9, 4.0f}, {"19.5:9", 19.5f, 9, 3.709f}, {"21:9", 21, 9, 3.486f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ScreenShape::SetCurrent(ScreenShape::ForOutput(c.W, c.H));
        Rig rig(6);
        Camera& camera = rig.camera.Add<Camera>();
        ContentLibrary::SetRunView(camera);
        EXPECT_NEAR(camera.HalfHeight(), c.HalfHeight, 0.001f);
        Rect view = camera.WorldView();
        float halfWidth = view.w / 2, halfHeight = view.h / 2;
        EXPECT_NEAR(halfWidth / halfHeight, c.W / c.H, 1e-3f) << "the view has the window's shape";
        EXPECT_LE(std::hypot(halfWidth, halfHeight) + ContentLibrary::LargestSpawnReach,
                  ContentLibrary::SpawnDistance + 1e-4f)
            << "an object spawned 10 away lies wholly outside the view";
        for (float heading : {0.0f, 33.0f, 90.0f, 147.0f, 200.0f, 270.0f, 321.0f}) {
            Rig walk(6);
            Vec2 step = Rotate({1, 0}, heading) * 0.09f;
            for (int frame = 0; frame < 1500; ++frame) {
                Vec3 p = walk.player.Trans().Position();
                walk.player.Trans().SetPosition({p.x + step.x, p.y + step.y, 0});
                walk.world.Frame(0);
                // Sample the view's edges and corners: each point must lie in some segment's drawn rectangle.
                for (float fx : {-1.0f, -0.5f, 0.0f, 0.5f, 1.0f}) {
                    for (float fy : {-1.0f, 0.0f, 1.0f}) {
                        Vec2 q{p.x + step.x + fx * halfWidth, p.y + step.y + fy * halfHeight};
                        bool covered = false;
                        for (int i = 0; i < 6 && !covered; ++i) {
                            Vec3 s = walk.Segment(i);
                            covered = std::fabs(q.x - s.x) <= ContentLibrary::SegmentDrawWidth / 2 &&
                                      std::fabs(q.y - s.y) <= ContentLibrary::SegmentDrawHeight / 2;
                        }
                        ASSERT_TRUE(covered) << "gap at heading " << heading << " frame " << frame;
                    }
                }
            }
        }
    }
    ScreenShape::SetCurrent({});
}

// The reach that keeps spawns out of sight holds for every object that spawns: each sprite of
// the zombie, the coin and every obstacle, turned any way.
TEST(ViewPlayerTest, NoSpawnedObjectReachesFartherThanTheViewAllowsFor) {
    TestWorld t;
    const RunTemplates& run = t.content.Run();
    std::vector<const Template*> spawned{run.Zombie.get(), run.Coin.get()};
    for (const ObstacleKind& kind : run.Obstacles) spawned.push_back(kind.Made.get());
    ASSERT_GT(run.Obstacles.size(), 0u);
    float largest = 0;
    for (const Template* made : spawned) {
        for (const auto& object : made->Objects()) {
            const SpriteRenderer* r = object->Get<SpriteRenderer>();
            if (!r || !r->Sprite) continue;
            const Sprite& s = *r->Sprite;
            Vec3 scale = object->Trans().LossyScale();
            float x = std::max(s.Pivot.x, 1 - s.Pivot.x) * s.Size.x * std::fabs(scale.x);
            float y = std::max(s.Pivot.y, 1 - s.Pivot.y) * s.Size.y * std::fabs(scale.y);
            float reach = object->Trans().Position().XY().Length() + std::hypot(x, y);
            largest = std::max(largest, reach);
            EXPECT_LE(reach, ContentLibrary::LargestSpawnReach) << made->Root().Name;
        }
    }
    EXPECT_GT(largest, ContentLibrary::LargestSpawnReach - 0.05f) << "the bound is the largest object's, not looser";
}

}  // namespace
}  // namespace hd
