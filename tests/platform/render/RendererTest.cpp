// The world pass: culling against the main camera, draw order, tiling, camera mapping, animation.
#include <gtest/gtest.h>

#include <cmath>

#include "RenderTestAssets.h"
#include "platform/render/Animator.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"
#include "platform/render/SpriteLibrary.h"
#include "platform/render/SpriteRenderer.h"

namespace hd {
namespace {

using nlohmann::json;
using test::Rgb;

const Rgb Red{255, 0, 0}, Green{0, 255, 0}, Blue{0, 0, 255};
// Taken from the renderer's own constant, so the tests follow when that colour changes.
const Rgb Background = test::ToRgb(Renderer::Background);

// The sprite's name doubles as its file name, so "red" expects red.svg beside the manifest. The
// size is in world units: at the default of 1 a sprite covers 100 x 100 pixels in the renderer
// tests.
json SolidSprite(const std::string& name, float size = 1) {
    return {{"name", name}, {"file", name + ".svg"}, {"size", {size, size}}, {"px", {32, 32}}};
}

// Camera at the origin with 100 screen units per world unit, so world (x, y) sits on
// screen (960 + 100 x, 540 + 100 y).
class RendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fixed step keeps the frames independent of how fast the test runs.
        world.GameClock().SetFixedStep(0.1);
        ASSERT_TRUE(device.Open({.Headless = true, .Width = 1920, .Height = 1080}));
        // The images must be on disk before Load reads the manifest that names them.
        for (auto [name, fill] : {std::pair{"red", "#ff0000"}, {"green", "#00ff00"}, {"blue", "#0000ff"}}) {
            assets.Write(std::string(name) + ".svg", test::SolidSvg(32, 32, fill));
        }
        json sprites = {SolidSprite("red"), SolidSprite("green"), SolidSprite("blue")};
        ASSERT_TRUE(SpriteLibrary::Load(assets.Manifest({{"sprites", sprites}}), &device));
        world.AddSystem(&renderer);
        camera = &world.Create("camera").Add<Camera>();
        camera->IsMain = true;
        // Half the view's height: 10.8 units over 1080 pixels gives the 100 pixels per unit. The
        // half width follows as 5.4 * 1920 / 1080 = 9.6.
        camera->OrthographicSize = 5.4f;
    }
    // The renderer is declared after the world and so is destroyed before it; taking it out first
    // leaves the world no pointer to a dead system.
    void TearDown() override {
        world.RemoveSystem(&renderer);
        SpriteLibrary::Clear();
    }
    // Creates an object, under parent if one is given, and places it before adding the renderer.
    // The result belongs to the world and must not be used once its object has been destroyed and
    // a frame has run.
    SpriteRenderer& Place(const std::string& sprite, Vec3 at, SceneObject* parent = nullptr) {
        SceneObject& o = world.Create(sprite, parent);
        o.Trans().SetPosition(at);
        SpriteRenderer& r = o.Add<SpriteRenderer>();
        r.SetSprite(SpriteLibrary::Find(sprite));
        return r;
    }
    // Assumes the camera at the origin. Once a test moves the camera, (0, 0) still means the
    // middle of the screen and no longer the world's origin.
    Rgb AtWorld(float x, float y) const { return test::PixelAt(device, 960 + 100 * x, 540 + 100 * y); }

    test::TempAssets assets{"renderer"};
    RenderDevice device;
    World world;
    Renderer renderer{device};
    Camera* camera = nullptr;
};

// Covers the separate reasons for a sprite not to be drawn: out of view, under an inactive parent,
// disabled, destroyed, or without a sprite. Visibility and the picture are both checked, as a
// sprite could be skipped in one and not the other.
TEST_F(RendererTest, OnlyActiveEnabledSpritesInViewAreDrawnAndVisible) {
    SpriteRenderer& centre = Place("red", {0, 0});
    // Covers x 9.4..10.4, so its left part is within the view's edge at 9.6 though its centre is
    // not.
    SpriteRenderer& edge = Place("green", {9.9f, 0});  // half inside the 9.6-wide half view
    SpriteRenderer& far = Place("blue", {20, 0});
    SceneObject& hidden = world.Create("hidden");
    // Only the parent is switched off; the child created below must follow it while its own state
    // stays untouched.
    hidden.SetActive(false);
    SpriteRenderer& inactive = Place("blue", {1, 1}, &hidden);
    SpriteRenderer& disabled = Place("blue", {-1, -1});
    disabled.SetEnabled(false);
    SpriteRenderer& dying = Place("blue", {2, 2});
    SpriteRenderer& blank = Place("blue", {-2, 2});
    blank.SetSprite(nullptr);
    // One frame runs with the dying sprite still present, so the second has to drop something it
    // has already drawn. Its reference is dead afterwards, which is why it is missing from the
    // cases.
    world.Frame(0);
    world.Destroy(dying.Object());
    world.Frame(0);

    struct Case {
        const char* Name;
        const SpriteRenderer& Renderer;
        bool Visible;
    };
    for (const Case& c :
         {Case{"centre", centre, true}, Case{"edge", edge, true}, Case{"far", far, false},
          Case{"inactive", inactive, false}, Case{"disabled", disabled, false}, Case{"blank", blank, false}}) {
        EXPECT_EQ(c.Renderer.IsVisible(), c.Visible) << c.Name;
    }
    EXPECT_EQ(renderer.LastStats().Quads, 2);
    EXPECT_EQ(AtWorld(0, 0), Red);
    EXPECT_EQ(AtWorld(-1, -1), Background);
    EXPECT_EQ(AtWorld(1, 1), Background);

    // The view now covers x 10.4..29.6: the far sprite is in it and the one at the origin is out.
    camera->Trans().SetPosition({20, 0});
    world.Frame(0);
    EXPECT_FALSE(centre.IsVisible());
    EXPECT_TRUE(far.IsVisible());
    EXPECT_EQ(AtWorld(0, 0), Blue) << "the far sprite now sits in the middle";

    // The far sprite was visible a frame ago. Without a camera the flag must be cleared and not
    // keep its last value.
    camera->SetEnabled(false);
    world.Frame(0);
    EXPECT_FALSE(far.IsVisible()) << "no main camera, no world";
    EXPECT_EQ(renderer.LastStats().Quads, 0);
}

// A long bar whose centre lies off screen is drawn exactly when a part of it turns into view.
TEST_F(RendererTest, TurnedAndScaledSpritesAreCulledByWhatTheyCover) {
    struct Case {
        const char* Name;
        Vec3 At;
        float Rotation;
        bool ThroughParent;
        bool Visible;
    };
    // The bar is 8 long and 0.2 thick. Level at x = 13 it reaches back to 9, inside the edge at
    // 9.6; upright it stops at 12.9. At 35 degrees its tip lies 4 * cos 35 = 3.28 to the left and
    // 2.29 down: from (12, 7) that is (8.72, 4.71), inside the 9.6 x 5.4 corner, and from (14, 9)
    // it is (10.72, 6.71), outside.
    const Case cases[] = {
        {"level, tip in view", {13, 0, 0}, 0, false, true},
        {"upright beside the view", {13, 0, 0}, 90, false, false},
        {"towards the corner", {12, 7, 0}, 35, false, true},
        {"towards the corner, short of it", {14, 9, 0}, 35, false, false},
        {"scaled and turned by its parent", {12, 7, 0}, 35, true, true},
        {"through its parent, short of the corner", {14, 9, 0}, 35, true, false},
    };
    for (const Case& c : cases) {
        SceneObject& holder = world.Create("holder");
        SceneObject* parent = nullptr;
        // The same turn and scale are put on the parent instead, so the child covers the same area
        // only if culling uses its combined transform.
        if (c.ThroughParent) {
            parent = &holder;
            holder.Trans().SetPosition(c.At);
            holder.Trans().SetRotation(c.Rotation);
            holder.Trans().SetLocalScale({8, 0.2f, 1});
        }
        SpriteRenderer& bar = Place("red", c.At, parent);
        if (!c.ThroughParent) {
            bar.Trans().SetRotation(c.Rotation);
            bar.Trans().SetLocalScale({8, 0.2f, 1});
        }
        world.Frame(0);
        EXPECT_EQ(bar.IsVisible(), c.Visible) << c.Name;
        world.Destroy(holder);
        world.Destroy(bar.Object());
        world.Frame(0);
    }
}

// The squares cover -0.5..0.5, -0.3..0.7 and -0.1..0.9, so all three meet at x = 0.3 and the
// topmost decides the colour. With orders 5, 0, 5 red and blue tie and blue wins as the later one;
// with 5, 0, 4 red is alone on top.
TEST_F(RendererTest, HigherOrderDrawsOnTopAndEqualOrdersKeepRegistrationOrder) {
    SpriteRenderer& a = Place("red", {0, 0});
    SpriteRenderer& b = Place("green", {0.2f, 0});
    SpriteRenderer& c = Place("blue", {0.4f, 0});
    struct Case {
        int A, B, C;
        Rgb Top;  // at x = 0.3, covered by all three
    };
    for (const Case& k : {Case{5, 0, 5, Blue}, Case{5, 0, 4, Red}, Case{0, 1, 0, Green}, Case{0, 0, 0, Blue}}) {
        // Order is written directly between frames, so the next frame has to draw by the new
        // values without being told of a change.
        a.Order = k.A;
        b.Order = k.B;
        c.Order = k.C;
        world.Frame(0);
        EXPECT_EQ(AtWorld(0.3f, 0), k.Top) << k.A << " " << k.B << " " << k.C;
    }
    // Destroyed before the new red sprite is added, to show that the newcomer goes to the end. If
    // it took the old one's place, blue would still cover it.
    world.Destroy(a.Object());
    SpriteRenderer& late = Place("red", {0.1f, 0});
    world.Frame(0);
    EXPECT_EQ(AtWorld(0.3f, 0), Red) << "a renderer added later draws after the earlier ones";
    EXPECT_TRUE(late.IsVisible());
}

TEST_F(RendererTest, TilingCoversItsRectangleWithoutGapsOrOverflow) {
    struct Case {
        float Rotation;
        Vec3 Scale;
    };
    // A plain rectangle, a turned one, and one that is mirrored and scaled unevenly. The odd
    // position and size put tile edges between pixels and cut the outer tiles.
    for (const Case& k : {Case{0, {1, 1, 1}}, Case{30, {1, 1, 1}}, Case{0, {-0.5f, 1.5f, 1}}}) {
        SCOPED_TRACE(k.Rotation);
        SpriteRenderer& ground = Place("green", {0.37f, 0.21f});
        ground.TiledSize = {6.3f, 4.5f};
        ground.Object().Trans().SetRotation(k.Rotation);
        ground.Object().Trans().SetLocalScale(k.Scale);
        world.Frame(0);
        const Transform& t = ground.Object().Trans();
        // Counted rather than expected point by point: there are about 160,000 probes per case,
        // and one gap would flood the output with failures.
        int misses = 0;
        // The rectangle reaches 3.15 by 2.25 from its centre, so the grid stays 0.05 inside. Its
        // step of 0.013 is 1.3 pixels at scale 1, fine enough to run into seams between tiles.
        for (float y = -2.2f; y <= 2.2f; y += 0.013f) {
            for (float x = -3.1f; x <= 3.1f; x += 0.013f) {
                // The grid is laid out in the sprite's own space and then transformed, so it
                // turns, mirrors and stretches with the tiles.
                Vec3 p = t.TransformPoint({x, y});
                misses += AtWorld(p.x, p.y) != Green;
            }
        }
        EXPECT_EQ(misses, 0) << "every point inside the rectangle shows the tile";
        // Each point is 0.1 beyond an edge before scaling. At a scale of -0.5 that is still 5
        // pixels, enough to be clear of the edge.
        for (Vec3 outside : {Vec3{3.25f, 0}, Vec3{-3.25f, 1}, Vec3{0, 2.35f}, Vec3{1, -2.35f}}) {
            Vec3 p = t.TransformPoint(outside);
            EXPECT_EQ(AtWorld(p.x, p.y), Background) << outside.x << "," << outside.y;
        }
        world.Destroy(ground.Object());
    }
}

TEST_F(RendererTest, OverlappingTiledSegmentsCoverTheirUnion) {
    // Offset by half a tile's period, as the ground's segments are: the first segment's cut top
    // row starts where the second segment's first whole row does.
    for (Vec3 second : {Vec3{0, 1}, Vec3{1, 0}, Vec3{0, -1}}) {
        // Folds the offset into one number: 10, 1 and -10 for the three cases.
        SCOPED_TRACE(second.x + second.y * 10);
        SpriteRenderer& a = Place("green", {0, 0});
        SpriteRenderer& b = Place("green", second);
        // Each segment reaches 1 unit from its centre and the second is moved by 1, so half of
        // each lies under the other.
        a.TiledSize = b.TiledSize = {2, 2};
        world.Frame(0);
        int misses = 0;
        // Starts one pixel inside the edge and steps two pixels at a time.
        for (float y = -0.99f; y <= 0.99f; y += 0.02f) {
            for (float x = -0.99f; x <= 0.99f; x += 0.02f) {
                misses += AtWorld(x, y) != Green;
                // The same grid moved to the second segment: together the two checks cover the
                // whole union, including parts that only one of them can paint.
                misses += AtWorld(second.x + x, second.y + y) != Green;
            }
        }
        EXPECT_EQ(misses, 0);
        world.Destroy(a.Object());
        world.Destroy(b.Object());
        world.Frame(0);
    }
}

// Pieces inside a piece of another segment are not drawn again: the ground's segments overlap
// by design and would otherwise fill the screen several times over.
TEST_F(RendererTest, OverlappingSegmentsDrawEachPartOfTheirUnionOnce) {
    struct Case {
        const char* Name;
        std::vector<Vec3> Segments;
        float Rotation;
        int Quads;
    };
    // One segment of 2 x 2 one-unit tiles, pivot in the middle: a whole tile, four halves and
    // four quarters.
    const Case cases[] = {
        {"alone", {{0, 0}}, 0, 9},
        {"twice on one spot", {{0, 0}, {0, 0}}, 0, 9},
        {"a tile apart: each half lies inside the other's whole tile", {{0, 0}, {1, 0}}, 0, 12},
        {"a tile apart both ways", {{0, 0}, {1, 0}, {0, 1}, {1, 1}}, 0, 16},
        {"turned, twice on one spot", {{0, 0}, {0, 0}}, 30, 9},
    };
    for (const Case& c : cases) {
        std::vector<SceneObject*> made;
        for (Vec3 at : c.Segments) {
            SpriteRenderer& s = Place("green", at);
            s.TiledSize = {2, 2};
            s.Trans().SetRotation(c.Rotation);
            made.push_back(&s.Object());
        }
        world.Frame(0);
        EXPECT_EQ(renderer.LastStats().Quads, c.Quads) << c.Name;
        // Removed before the next case, whose count would otherwise include these segments.
        for (SceneObject* o : made) world.Destroy(*o);
        world.Frame(0);
    }
}

// Tiles are counted from the sprite's pivot, not from the rectangle's edge, which decides how many
// are cut. The counts then show that only those within the view are sent.
TEST_F(RendererTest, TilesAlignToTheOriginAndThoseOutOfViewAreSkipped) {
    SpriteRenderer& ground = Place("red", {0, 0});
    ground.TiledSize = {3.3f, 2.5f};
    world.Frame(0);
    // Edges at -1.5, -0.5, 0.5, 1.5: five columns (two cut) by three rows (two cut).
    EXPECT_EQ(renderer.LastStats().Quads, 15);
    // The whole strip would be 401 columns by 3 rows; 19 whole columns and 2 partly visible ones
    // fit the view.
    ground.TiledSize = {400, 2.5f};
    world.Frame(0);
    // The view spans x -9.6 .. 9.6: columns with edges at -9.5 .. 9.5 and a part tile on each side.
    EXPECT_EQ(renderer.LastStats().Quads, 21 * 3);
    // Turned, the strip no longer lines up with the view, so the test sets an upper bound instead
    // of an exact count.
    ground.Object().Trans().SetRotation(30);
    world.Frame(0);
    EXPECT_LT(renderer.LastStats().Quads, 100) << "turned, still only the tiles near the view of 1200";
    EXPECT_EQ(renderer.LastStats().DrawCalls, 1) << "turned tiles of one page go out in one batch";
}

// No device is opened here; the expected numbers hold for a logical screen of 1920 x 1080.
TEST(CameraMapping, ScreenAndWorldMapThroughPositionAndSize) {
    World world;
    SceneObject& o = world.Create("camera");
    Camera& cam = o.Add<Camera>();
    cam.IsMain = true;
    cam.OrthographicSize = 2;
    // The z of -10 must not leak into the mapping: ScreenToWorld is expected to return z = 0.
    o.Trans().SetPosition({3, -2, -10});
    struct Case {
        Vec2 Screen;
        Vec3 World;
    };
    float halfWidth = 2 * 1920.0f / 1080.0f;
    // For the last case, 810 is 270 above the middle. Half the screen is 540 pixels for 2 units,
    // so that is 1 unit up: -2 + 1 = -1. Each pair is mapped both ways.
    for (const Case& c : {Case{{960, 540}, {3, -2}}, Case{{0, 0}, {3 - halfWidth, -4}},
                          Case{{1920, 1080}, {3 + halfWidth, 0}}, Case{{960, 810}, {3, -1}}}) {
        Vec3 w = cam.ScreenToWorld(c.Screen);
        EXPECT_NEAR(w.x, c.World.x, 1e-4f);
        EXPECT_NEAR(w.y, c.World.y, 1e-4f);
        EXPECT_EQ(w.z, 0);
        Vec2 back = cam.WorldToScreen(c.World);
        EXPECT_NEAR(back.x, c.Screen.x, 1e-3f);
        EXPECT_NEAR(back.y, c.Screen.y, 1e-3f);
    }
    Rect view = cam.WorldView();
    EXPECT_NEAR(view.x, 3 - halfWidth, 1e-4f);
    EXPECT_NEAR(view.h, 4, 1e-4f);
    EXPECT_EQ(Camera::Main(), &cam);
    Camera& second = world.Create("second").Add<Camera>();
    second.IsMain = true;
    // Both cameras are flagged as main. With the first one's object inactive, Main must pass over
    // it and find the second.
    o.SetActive(false);
    EXPECT_EQ(Camera::Main(), &second);
}

// Runs without a device: the library loads with a null one and no SVG is written, since only the
// sprites' names matter here.
class AnimatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        world.GameClock().SetFixedStep(0.1);
        // Both animations use the same three frames at the same speed, so they differ only in what
        // happens after the last.
        json manifest = {{"sprites", {SolidSprite("a"), SolidSprite("b"), SolidSprite("c")}},
                         {"animations",
                          {{{"name", "Loop"}, {"fps", 9}, {"loop", true}, {"frames", {"a", "b", "c"}}},
                           {{"name", "Once"}, {"fps", 9}, {"loop", false}, {"frames", {"a", "b", "c"}}}}}};
        ASSERT_TRUE(SpriteLibrary::Load(assets.Manifest(manifest), nullptr));
        SceneObject& o = world.Create("walker");
        sprite = &o.Add<SpriteRenderer>();
        animator = &o.Add<Animator>();
    }
    void TearDown() override { SpriteLibrary::Clear(); }
    // A dash stands for no sprite, so the frame strings keep one character per step.
    std::string Shown() const { return sprite->Sprite ? sprite->Sprite->Name : "-"; }

    test::TempAssets assets{"animator"};
    World world;
    SpriteRenderer* sprite = nullptr;
    Animator* animator = nullptr;
};

// Each 0.1 s step advances 0.9 of a frame, and the time moves on before a frame is picked. The
// positions are 0.9, 1.8, 2.7, 3.6 and so on, which round down to 0, 1, 2, 3 and give a, b, c, a.
TEST_F(AnimatorTest, PlayWaitsForAnEnabledUpdateThenLoopsOrHolds) {
    sprite->SetSprite(SpriteLibrary::Find("c"));
    animator->SetEnabled(false);
    // State changes at once, though the component is disabled; the sprite waits for an enabled
    // update.
    animator->Play("Loop");
    EXPECT_EQ(animator->State(), "Loop");
    world.Frame(0);
    world.Frame(0);
    EXPECT_EQ(Shown(), "c") << "a disabled animator leaves the sprite alone";

    // The disabled frames must not have counted, or the sequence would not start at "a".
    animator->SetEnabled(true);
    std::string seen;
    for (int i = 0; i < 7; ++i) {
        world.Frame(0);
        seen += Shown();
    }
    // 0.1 s steps at 9 frames a second stay clear of frame boundaries.
    EXPECT_EQ(seen, "abcabca");

    animator->Play("Once");
    // Each step is now 1.8 frames: 1.8 shows "b", then 3.6 is past the end and holds "c".
    animator->Speed = 2;
    seen.clear();
    for (int i = 0; i < 4; ++i) {
        world.Frame(0);
        seen += Shown();
    }
    EXPECT_EQ(seen, "bccc") << "twice as fast, then holding the last frame";

    // An unknown name is ignored and leaves the current state in place.
    animator->Play("No Such State");
    EXPECT_EQ(animator->State(), "Once");
    // Playing the state that is already current starts it over: the time goes back to zero, and
    // one step of 0.9 shows "a" instead of the held "c".
    animator->Play("Once");
    animator->Speed = 1;
    world.Frame(0);
    EXPECT_EQ(Shown(), "a") << "restarted from the first frame";
}

}  // namespace
}  // namespace hd
