// Ray casts against colliders: distances, start inside, point tests, layers, activity, lazy sync.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "platform/physics/Physics.h"
#include "platform/scene/Template.h"
#include "platform/scene/World.h"

namespace hd {
namespace {

// Casts rays through Physics::RayCast at colliders placed in a World and compares the hits with
// distances worked out by hand or by separate geometry code. Transforms, layers and active states
// are changed between queries, with no explicit sync, to show that the next ray sees the new
// state. Destroying an object takes effect only in World::Frame, so tests that reuse the world run
// a frame before they cast again. The fixture's one Physics object has to exist for the static
// RayCast to have anything to search.
constexpr LayerMask All = ~LayerMask{0};
const float Sqrt2 = std::sqrt(2.0f);

class PhysicsTest : public ::testing::Test {
protected:
    // Sets layer and transform before adding the collider, so the object is already in its place
    // when the collider arrives. Shapes are given relative to the object.
    SceneObject& Place(std::vector<ColliderShape> shapes, Vec3 position = {}, float rotation = 0,
                       int layer = 0, SceneObject* parent = nullptr) {
        SceneObject& o = world.Create("body" + std::to_string(world.ObjectCount()), parent);
        o.Layer = layer;
        o.Trans().SetPosition(position);
        o.Trans().SetRotation(rotation);
        o.Add<Collider>(std::move(shapes));
        return o;
    }
    SceneObject& Disc(Vec3 position, float radius = 1, int layer = 0) {
        return Place({ColliderShape::Circle({}, radius)}, position, 0, layer);
    }
    // RayCast is static and finds the current physics world itself, so no fixture member is
    // passed.
    static RayHit Ray(Vec2 origin, Vec2 direction, float length, LayerMask mask = All) {
        return Physics::RayCast(origin, direction, length, mask);
    }

    World world;
    Physics physics;  // destroyed before the world, as at shutdown
};

// One object and one ray. Shapes are in the object's own space, and scale, rotation and position
// then carry them into the world. Direction need not have unit length; Length and Expected are in
// world units.
struct DistanceCase {
    std::string Name;
    std::vector<ColliderShape> Shapes;
    Vec3 Position;
    float Rotation;
    Vec3 Scale;
    Vec2 Origin, Direction;
    float Length;
    float Expected;  // negative: no hit
};

TEST_F(PhysicsTest, RayHitsTheShapeSurfaceAtTheRightDistance) {
    // Some of the distances: a 2 by 2 box turned 45 degrees points a corner at the ray, half a
    // diagonal from its centre, which gives 5 - 1.414 = 3.586. The offset box has its centre at
    // (2, 0), which 90 degrees turn into (0, 2) and the position moves to (5, 0), so its face is
    // at 4. A unit circle scaled by 1 and 3 gets radius 3 and is met at 5 - 3 = 2. In the last
    // case the centre scales from 1 to 2 and lands at 4 + 2 = 6, with a half width of 2.
    const std::vector<DistanceCase> cases = {
        {"circle", {ColliderShape::Circle({}, 1)}, {5, 0}, 0, {1, 1, 1}, {0, 0}, {1, 0}, 10, 4},
        {"direction is normalised", {ColliderShape::Circle({}, 1)}, {5, 0}, 0, {1, 1, 1}, {0, 0}, {3, 0}, 10, 4},
        {"diagonal ray", {ColliderShape::Circle({}, 1)}, {3, 3}, 0, {1, 1, 1}, {0, 0}, {1, 1}, 10, 3 * Sqrt2 - 1},
        {"too short", {ColliderShape::Circle({}, 1)}, {5, 0}, 0, {1, 1, 1}, {0, 0}, {1, 0}, 3.9f, -1},
        {"pointing away", {ColliderShape::Circle({}, 1)}, {5, 0}, 0, {1, 1, 1}, {0, 0}, {-1, 0}, 10, -1},
        {"box rotated in its shape", {ColliderShape::Box({}, {2, 2}, 45)}, {5, 0}, 0, {1, 1, 1}, {0, 0}, {1, 0}, 10, 5 - Sqrt2},
        {"box rotated by its object", {ColliderShape::Box({}, {2, 2})}, {5, 0}, 45, {1, 1, 1}, {0, 0}, {1, 0}, 10, 5 - Sqrt2},
        {"offset centre turns with the object", {ColliderShape::Box({2, 0}, {2, 2})}, {5, -2}, 90, {1, 1, 1}, {0, 0}, {1, 0}, 10, 4},
        {"triangle", {ColliderShape::Polygon({{-1, -1}, {1, -1}, {0, 1}})}, {0, 0}, 0, {1, 1, 1}, {0, -5}, {0, 1}, 10, 4},
        {"scaled circle", {ColliderShape::Circle({}, 1)}, {5, 0}, 0, {2, 2, 1}, {0, 0}, {1, 0}, 10, 3},
        {"circle under uneven scale takes the larger axis", {ColliderShape::Circle({}, 1)}, {5, 0}, 0, {1, 3, 1}, {0, 0}, {1, 0}, 10, 2},
        {"box under uneven scale", {ColliderShape::Box({}, {2, 2})}, {6, 0}, 0, {2, 1, 1}, {0, 0}, {1, 0}, 10, 4},
        {"scale applies to the shape centre", {ColliderShape::Box({1, 0}, {2, 2})}, {4, 0}, 0, {2, 1, 1}, {0, 0}, {1, 0}, 10, 4},
    };
    for (const DistanceCase& c : cases) {
        SCOPED_TRACE(c.Name);
        SceneObject& o = Place(c.Shapes, c.Position, c.Rotation);
        o.Trans().SetLocalScale(c.Scale);
        RayHit hit = Ray(c.Origin, c.Direction, c.Length);
        if (c.Expected < 0) {
            EXPECT_FALSE(hit);
        } else {
            ASSERT_TRUE(hit);
            EXPECT_EQ(hit.Hit, o.Get<Collider>());
            EXPECT_NEAR(hit.Distance, c.Expected, 1e-4f);
            // The distance counts world units along the normalised direction, not multiples of
            // Direction: for {3, 0} and 4 the point is (4, 0), not (12, 0).
            Vec2 at = c.Origin + c.Direction.Normalized() * c.Expected;
            EXPECT_NEAR(hit.Point.x, at.x, 1e-4f);
            EXPECT_NEAR(hit.Point.y, at.y, 1e-4f);
        }
        world.Destroy(o);
        // Without this frame the old collider would still be there and could be hit in the next
        // case.
        world.Frame(0);
    }
}

// Independent geometry for random scenes: distance along the ray to a disc or a rotated box.
struct Solid {
    Vec2 Center;
    float Radius;       // a disc when positive
    Vec2 Half;          // otherwise a box of these half sizes...
    float Rotation;     // ...turned by this many degrees
    int Layer;
};

// Moves the ray into the solid's own frame, where a box is aligned with the axes. Turning and
// shifting keep lengths, so the result is also the distance in the world. It needs a unit
// direction; a start inside gives 0 and a miss gives nothing.
std::optional<float> Enter(const Solid& s, Vec2 origin, Vec2 unit, float length) {
    Vec2 o = Rotate(origin - s.Center, -s.Rotation), d = Rotate(unit, -s.Rotation);
    if (s.Radius > 0) {
        // With a unit direction, the points on the circle solve t*t + 2*b*t + c = 0. From 5 units
        // away towards a disc of radius 1, b = -5 and c = 24, so disc = 1 and t = 5 - 1 = 4. A c
        // of zero or less means the start is inside or on the edge.
        float b = o.x * d.x + o.y * d.y, c = o.x * o.x + o.y * o.y - s.Radius * s.Radius;
        if (c <= 0) return 0.0f;
        float disc = b * b - c;
        if (disc < 0) return std::nullopt;
        // The smaller root is the entry point. Starts inside have already returned, so a negative
        // value means the disc lies behind the ray.
        float t = -b - std::sqrt(disc);
        return t >= 0 && t <= length ? std::optional(t) : std::nullopt;
    }
    // Keeps the stretch of the ray that lies between both pairs of box sides. It begins as the
    // whole ray and each axis can only shorten it; if the start is inside, t0 stays 0.
    float t0 = 0, t1 = length;
    for (auto [p, v, h] : {std::tuple{o.x, d.x, s.Half.x}, std::tuple{o.y, d.y, s.Half.y}}) {
        // Parallel to this pair of sides, the ray is between them for its whole length or not at
        // all, and dividing by v would be meaningless.
        if (std::abs(v) < 1e-9f) {
            if (std::abs(p) > h) return std::nullopt;
            continue;
        }
        float a = (-h - p) / v, b = (h - p) / v;
        // When v is negative the far side comes out first, hence the min and max.
        t0 = std::max(t0, std::min(a, b));
        t1 = std::min(t1, std::max(a, b));
    }
    return t0 <= t1 ? std::optional(t0) : std::nullopt;
}

TEST_F(PhysicsTest, RandomScenesAgreeWithPlainGeometry) {
    // A fixed seed, so a failing ray number can be reproduced.
    std::mt19937 rng(20240611);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    std::vector<Solid> solids;
    std::vector<SceneObject*> objects;
    auto randomSolid = [&](int i) {
        // A braced list is evaluated from left to right, which fixes the order of the random
        // draws. The index decides kind and layer: even ones become discs, and the layers go 0, 1,
        // 2 in turn.
        Solid s{{uniform(-40, 40), uniform(-40, 40)}, 0, {uniform(0.2f, 3), uniform(0.2f, 3)}, uniform(0, 360), i % 3};
        if (i % 2 == 0) s.Radius = uniform(0.2f, 3);
        return s;
    };
    int hits = 0;
    auto check = [&](int ray) {
        Vec2 origin{uniform(-45, 45), uniform(-45, 45)};
        Vec2 unit = Rotate({1, 0}, uniform(0, 360));
        // Every tenth ray has no length and tests only its start point; every fourth sees layer 1
        // alone.
        float length = ray % 10 == 0 ? 0 : uniform(0.5f, 30);
        LayerMask mask = ray % 4 == 0 ? LayerBit(1) : All;
        std::optional<float> nearest;
        for (const Solid& s : solids) {
            if (!(LayerBit(s.Layer) & mask)) continue;
            if (auto t = Enter(s, origin, unit, length); t && (!nearest || *t < *nearest)) nearest = t;
        }
        // The doubled direction must change nothing, since the length is in world units.
        RayHit hit = Ray(origin, unit * 2, length, mask);
        // A failed ASSERT returns only from this lambda, so the callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to end the test.
        ASSERT_EQ(bool(hit), nearest.has_value()) << "ray " << ray;
        if (!hit) return;
        ++hits;
        EXPECT_NEAR(hit.Distance, *nearest, 2e-3f) << "ray " << ray;
        // solids and objects run in parallel, so the position of the hit object picks its solid.
        // An unknown object gives the size of the list, which the next line rejects.
        std::size_t index = std::find(objects.begin(), objects.end(), &hit.Hit->Object()) - objects.begin();
        ASSERT_LT(index, solids.size());
        // Compares distances instead of demanding one particular solid, because solids may
        // overlap: with the start inside two of them, both are at 0 and either is a right answer.
        EXPECT_NEAR(*Enter(solids[index], origin, unit, length), *nearest, 2e-3f) << "ray " << ray;
    };
    // The scene grows one collider at a time, then its colliders jump about, then it shrinks.
    for (int i = 0; i < 200; ++i) {
        Solid s = randomSolid(i);
        auto shape = s.Radius > 0 ? ColliderShape::Circle({}, s.Radius) : ColliderShape::Box({}, s.Half * 2);
        solids.push_back(s);
        objects.push_back(&Place({shape}, s.Center, s.Rotation, s.Layer));
        // Checked after each addition, so scenes of every size from 1 to 200 are queried.
        ASSERT_NO_FATAL_FAILURE(check(i));
    }
    for (int ray = 0; ray < 3000; ++ray) {
        // Every fifth ray moves one solid: 600 moves over 200 solids, three for each. Both lists
        // must get the same new pose.
        if (ray % 5 == 0) {
            std::size_t i = static_cast<std::size_t>(ray / 5) % solids.size();
            // The same index gives the same kind and layer, but only the new centre and angle are
            // used; the size stays that of the collider.
            Solid moved = randomSolid(static_cast<int>(i));
            solids[i].Center = moved.Center;
            solids[i].Rotation = moved.Rotation;
            objects[i]->Trans().SetPosition(moved.Center);
            objects[i]->Trans().SetRotation(moved.Rotation);
        }
        ASSERT_NO_FATAL_FAILURE(check(ray));
    }
    // Guards against a scene in which nearly all rays miss and agreement would mean little.
    EXPECT_GT(hits, 1000);
    while (solids.size() > 3) {
        // Removed from the world first, then from both lists, so that the next checks no longer
        // expect it.
        world.Destroy(*objects.back());
        world.Frame(0);
        solids.pop_back();
        objects.pop_back();
        for (int ray = 0; ray < 5; ++ray) ASSERT_NO_FATAL_FAILURE(check(ray));
    }
}

TEST_F(PhysicsTest, NearestColliderWinsWhateverTheCreationOrder) {
    SceneObject& far = Disc({8, 0});
    SceneObject& near = Disc({4, 0});
    RayHit hit = Ray({0, 0}, {1, 0}, 20);
    EXPECT_EQ(hit.Hit, near.Get<Collider>());
    EXPECT_NEAR(hit.Distance, 3, 1e-4f);
    // From the other side the disc created first is the nearer one, so creation order cannot
    // explain both results.
    EXPECT_EQ(Ray({20, 0}, {-1, 0}, 20).Hit, far.Get<Collider>());
}

TEST_F(PhysicsTest, RayStartingInsideReportsThatColliderAtDistanceZero) {
    SceneObject& around = Place({ColliderShape::Box({}, {4, 4}, 30)}, {0, 0}, 0, 2);
    // Its edge is 1.2 from the start, while the ray leaves the box only after about 1.8, so a cast
    // that looked for surfaces alone would report this disc.
    Disc({2.2f, 0}, 0.5f);  // nearer along the ray than the way out of the box
    Disc({3.5f, 0}, 0.5f, 5);
    RayHit hit = Ray({0.5f, 0}, {1, 0}, 10);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.Hit, around.Get<Collider>());
    EXPECT_EQ(hit.Distance, 0);
    EXPECT_EQ(hit.Point, (Vec2{0.5f, 0}));
    // Masked out, the box is no longer there, even from the inside.
    RayHit past = Ray({0.5f, 0}, {1, 0}, 10, LayerBit(5));
    ASSERT_TRUE(past);
    // The disc on layer 5 begins at 3.5 - 0.5 = 3, which is 2.5 from the start. The disc at 2.2 is
    // on layer 0 and masked out as well.
    EXPECT_NEAR(past.Distance, 2.5f, 1e-4f);
}

TEST_F(PhysicsTest, ZeroRayOnlyTestsItsStartPoint) {
    SceneObject& target = Disc({1, 0}, 0.5f);
    struct Case {
        std::string Name;
        Vec2 Origin, Direction;
        float Length;
        bool Hit;
    };
    // In the negative case the disc ends at 1.5, within 3 units behind the start, so using the
    // absolute length would hit it. In the rounding case 0.25 + 1e-9 is still 0.25 as a float, so
    // both ends of the ray are one point. The inside points lie 0.2 and about 0.22 from the centre
    // of a disc of radius 0.5.
    const std::vector<Case> cases = {
        {"zero length outside", {0, 0}, {1, 0}, 0, false},
        {"zero direction outside", {0, 0}, {0, 0}, 5, false},
        {"negative length does not reach behind", {2, 0}, {1, 0}, -3, false},
        {"length lost in rounding", {0.25f, 0}, {1, 0}, 1e-9f, false},
        {"zero length inside", {1.2f, 0}, {1, 0}, 0, true},
        {"zero direction inside", {0.8f, 0.1f}, {0, 0}, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        RayHit hit = Ray(c.Origin, c.Direction, c.Length);
        EXPECT_EQ(hit.Hit, c.Hit ? target.Get<Collider>() : nullptr);
        EXPECT_EQ(hit.Distance, 0);
    }
}

TEST_F(PhysicsTest, LayerMaskPicksWhichCollidersTheRaySees) {
    SceneObject& low = Disc({3, 0}, 1, 3);
    SceneObject& high = Disc({6, 0}, 1, 20);  // beyond the 16 filter bits Box2D has
    SceneObject& zero = Disc({9, 0}, 1, 0);
    struct Case {
        LayerMask Mask;
        SceneObject* Expected;
    };
    // The discs stand in a row at 3, 6 and 9, so with several layers in the mask the nearest of
    // those allowed wins: layers 0 and 20 together give the one at 6.
    const std::vector<Case> cases = {
        {All, &low},
        {LayerBit(20), &high},
        {LayerBit(0) | LayerBit(20), &high},
        {LayerBit(0), &zero},
        {LayerBit(7), nullptr},
        {0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Mask);
        RayHit hit = Ray({0, 0}, {1, 0}, 20, c.Mask);
        EXPECT_EQ(hit.Hit, c.Expected ? c.Expected->Get<Collider>() : nullptr);
    }
}

TEST_F(PhysicsTest, LayerIsReadAtQueryTime) {
    SceneObject& o = Disc({3, 0}, 1, 1);
    EXPECT_TRUE(Ray({0, 0}, {1, 0}, 10, LayerBit(1)));
    // Set directly on the object with no refresh of the collider; the next ray must already see
    // it.
    o.Layer = 25;
    EXPECT_FALSE(Ray({0, 0}, {1, 0}, 10, LayerBit(1)));
    EXPECT_TRUE(Ray({0, 0}, {1, 0}, 10, LayerBit(25)));
}

TEST_F(PhysicsTest, InactiveOrDisabledCollidersAreIgnored) {
    SceneObject& inactive = Disc({3, 0});
    inactive.SetActive(false);
    SceneObject& parent = world.Create("parent");
    parent.SetActive(false);
    Place({ColliderShape::Circle({}, 1)}, {6, 0}, 0, 0, &parent);
    SceneObject& disabled = Disc({9, 0});
    disabled.Get<Collider>()->SetEnabled(false);
    SceneObject& live = Disc({12, 0});

    // The three nearer discs are off for different reasons: its own active flag, that of its
    // parent, and the collider's enabled flag.
    EXPECT_EQ(Ray({0, 0}, {1, 0}, 20).Hit, live.Get<Collider>());
    EXPECT_FALSE(Ray({3, 0}, {0, 0}, 0)) << "not even from the inside";
    // They come back from the farthest to the nearest, so each one becomes the first hit in turn.
    // In the opposite order the later ones would be hidden.
    disabled.Get<Collider>()->SetEnabled(true);
    EXPECT_EQ(Ray({0, 0}, {1, 0}, 20).Hit, disabled.Get<Collider>());
    parent.SetActive(true);
    // The child of the parent is recognised by its distance, 6 - 1 = 5.
    EXPECT_NEAR(Ray({0, 0}, {1, 0}, 20).Distance, 5, 1e-4f);
    inactive.SetActive(true);
    EXPECT_EQ(Ray({0, 0}, {1, 0}, 20).Hit, inactive.Get<Collider>());
}

TEST_F(PhysicsTest, ColliderFollowsItsTransformAtTheNextQuery) {
    struct Case {
        std::string Name;
        std::function<void(SceneObject& parent, SceneObject& self)> Change;
        float Expected;
    };
    // A unit box 3 units above its object; the ray goes up along x = 3, past it at first.
    const std::vector<Case> cases = {
        {"moved", [](SceneObject&, SceneObject& s) { s.Trans().SetPosition({3, 0}); }, 7.5f},
        {"rotated", [](SceneObject&, SceneObject& s) { s.Trans().SetRotation(-90); }, 4.5f},
        {"scaled", [](SceneObject&, SceneObject& s) { s.Trans().SetLocalScale({8, 1, 1}); }, 7.5f},
        {"parent moved", [](SceneObject& p, SceneObject&) { p.Trans().SetPosition({3, 0}); }, 7.5f},
        {"parent rotated", [](SceneObject& p, SceneObject&) { p.Trans().SetRotation(-90); }, 4.5f},
        {"parent scaled", [](SceneObject& p, SceneObject&) { p.Trans().SetLocalScale({8, 1, 1}); }, 7.5f},
        {"re-parented", [](SceneObject&, SceneObject& s) { s.Trans().SetParent(nullptr, false); }, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SceneObject& parent = world.Create("parent");
        SceneObject& self = Place({ColliderShape::Box({0, 3}, {1, 1})}, {}, 0, 0, &parent);
        ASSERT_FALSE(Ray({3, -5}, {0, 1}, 20));
        // These two queries also make physics take in the old pose, so a collider that missed the
        // change would show up below.
        ASSERT_TRUE(Ray({0, -5}, {0, 1}, 20)) << "in place before the change";
        // Moves the box to x = 3 through its parent. Leaving the parent with the local pose kept
        // then puts it back at x = 0, out of the ray's way.
        if (c.Name == "re-parented") parent.Trans().SetPosition({3, 0});
        c.Change(parent, self);
        RayHit hit = Ray({3, -5}, {0, 1}, 20);
        if (c.Expected < 0) {
            EXPECT_FALSE(hit);
        } else {
            ASSERT_TRUE(hit);
            EXPECT_NEAR(hit.Distance, c.Expected, 1e-4f);
        }
        world.Destroy(parent);
        // After the re-parented case the object no longer hangs under the parent, so it needs its
        // own call.
        world.Destroy(self);
        world.Frame(0);
    }
}

TEST_F(PhysicsTest, DestroyedObjectsColliderIsGoneAfterTheFrame) {
    SceneObject& parent = Disc({3, 0});
    Place({ColliderShape::Circle({}, 1)}, {6, 0}, 0, 0, &parent);
    SceneObject& other = Disc({9, 0});
    // The bodies are counted before any ray is cast, so adding a collider is enough to create one.
    ASSERT_EQ(physics.BodyCount(), 3u);
    parent.Trans().SetPosition({2, 0});  // pending re-sync while it dies
    world.Destroy(parent);
    EXPECT_TRUE(Ray({0, 0}, {1, 0}, 20)) << "destruction waits for the end of the frame";
    world.Frame(0);
    // The child goes with its parent, so three bodies become one.
    EXPECT_EQ(physics.BodyCount(), 1u);
    EXPECT_EQ(Ray({0, 0}, {1, 0}, 20).Hit, other.Get<Collider>());
}

TEST_F(PhysicsTest, ShapesFilledInAfterAddOrRefreshedAreUsed) {
    SceneObject& o = world.Create("late");
    o.Trans().SetPosition({5, 0});
    Collider& c = o.Add<Collider>();
    // Filled in before the first query, so no Refresh is needed here. Once a ray has used the
    // shapes, the replacement below is announced with Refresh; the distance then drops from 5 - 1
    // to 5 - 2.
    c.Shapes = {ColliderShape::Circle({}, 1)};
    EXPECT_NEAR(Ray({0, 0}, {1, 0}, 10).Distance, 4, 1e-4f);
    c.Shapes = {ColliderShape::Circle({}, 2)};
    c.Refresh();
    EXPECT_NEAR(Ray({0, 0}, {1, 0}, 10).Distance, 3, 1e-4f);
}

TEST_F(PhysicsTest, ClonedTemplateGetsItsOwnCollider) {
    Template tpl("crate");
    tpl.Root().Add<Collider>(std::vector{ColliderShape::Box({}, {2, 2})});
    SceneObject& a = world.Clone(tpl, {5, 0, 0}, 0);
    SceneObject& b = world.Clone(tpl, {0, 5, 0}, 45);
    // Also shows that the template's own box is not in the world: placed at the origin it would
    // contain the start of the ray and be reported at distance 0.
    EXPECT_EQ(Ray({0, 0}, {1, 0}, 10).Hit, a.Get<Collider>());
    RayHit up = Ray({0, 0}, {0, 1}, 10);
    EXPECT_EQ(up.Hit, b.Get<Collider>());
    // This clone is turned 45 degrees, so the ray meets a corner.
    EXPECT_NEAR(up.Distance, 5 - Sqrt2, 1e-4f);
}

TEST_F(PhysicsTest, DegenerateShapesAreSkippedWithoutUpsettingBox2D) {
    // Three points on one line, only two points, a triangle too tiny for Box2D, a circle without
    // radius and a box without width. Box2D asserts on polygons without area, so such shapes must
    // not reach it.
    SceneObject& flat = Place({ColliderShape::Polygon({{0, 0}, {1, 1}, {2, 2}}),
                               ColliderShape::Polygon({{0, 0}, {1, 0}}),
                               ColliderShape::Polygon({{0, 0}, {0.001f, 0}, {0, 0.001f}}),
                               ColliderShape::Circle({}, 0),
                               ColliderShape::Box({}, {0, 3})},
                              {3, 0});
    EXPECT_FALSE(Ray({0, 0}, {1, 0}, 10));
    // A good shape next to the bad ones still counts: its face is at 3 - 1 = 2.
    flat.Get<Collider>()->Shapes.push_back(ColliderShape::Box({}, {2, 2}));
    flat.Get<Collider>()->Refresh();
    EXPECT_NEAR(Ray({0, 0}, {1, 0}, 10).Distance, 2, 1e-4f);
    // Zero scale makes the good box degenerate too, so the check has to hold for the scaled shape
    // and not only for the one given.
    flat.Trans().SetLocalScale(0);
    EXPECT_FALSE(Ray({0, 0}, {1, 0}, 10));
}

// The inner block ends physics while the world still holds a collider. Moving and destroying the
// object afterwards then runs the collider's updates and clean-up with no physics world to talk
// to.
TEST(PhysicsLifetime, CollidersOutlivingThePhysicsWorldStayHarmless) {
    World world;
    SceneObject* o = nullptr;
    {
        Physics physics;
        o = &world.Create("rock");
        o->Add<Collider>(std::vector{ColliderShape::Circle({}, 1)});
        // A point test at the centre of the rock, to show that the collider was really in use
        // before physics went away.
        EXPECT_TRUE(Physics::RayCast({0, 0}, {}, 0, All));
    }
    EXPECT_FALSE(Physics::Exists());
    o->Trans().SetPosition({1, 0});
    world.Destroy(*o);
    world.Frame(0);
    EXPECT_EQ(world.ObjectCount(), 0u);
}

}  // namespace
}  // namespace hd
