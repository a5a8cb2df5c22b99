// Lifecycle, destruction, cloning and handle contracts of the scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/scene/Ref.h"
#include "platform/scene/World.h"

namespace hd {
namespace {

// Drives a World by hand, frame by frame, and checks what its objects and components go through.
// Probe components append each lifecycle call to this one shared list, and the tests compare the
// list with the expected order. The fixture empties it before each test and gives the clock a
// fixed step, so results don't depend on real time. The last tests check transform and rotation
// arithmetic without the list.
std::vector<std::string> calls;

class Probe : public ComponentBase<Probe> {
public:
    std::string Tag;
    // Lets the clone test see whether a handle held by a component is redirected into the copy.
    Ref<Transform> Target;
    void Created() override { calls.push_back(Tag + ":created"); }
    void BeforeFirstFrame() override { calls.push_back(Tag + ":first"); }
    void FrameUpdate() override {
        calls.push_back(Tag + ":update");
        if (OnUpdate) OnUpdate();
    }
    std::function<void()> OnUpdate;
};

// The tag is set only after Add has returned. During a scene build the creation calls wait for the
// end of the build, so they log the finished tag; a call made inside Add would log an empty one.
Probe& AddProbe(SceneObject& o, std::string tag) {
    Probe& p = o.Add<Probe>();
    p.Tag = std::move(tag);
    return p;
}

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        calls.clear();
        world.GameClock().SetFixedStep(0.1);
    }
    World world;
};

TEST_F(SceneTest, LifecycleRunsCreationThenFirstFrameThenUpdatesInCreationOrder) {
    world.RegisterScene(0, [](World& w) {
        AddProbe(w.Create("a"), "a");
        AddProbe(w.Create("b"), "b");
        EXPECT_TRUE(calls.empty()) << "creation calls wait until the scene is built";
    });
    world.LoadSceneNow(0);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:created", "b:created"}));
    calls.clear();
    world.Frame(0);
    world.Frame(0);
    // The first-frame calls of all components come before any update, so b is ready when a updates
    // for the first time. The second frame adds updates only.
    EXPECT_EQ(calls, (std::vector<std::string>{"a:first", "b:first", "a:update", "b:update", "a:update", "b:update"}));
}

TEST_F(SceneTest, DisabledOrInactiveComponentsStartOnlyOnceEnabledAndKeepCreationOrder) {
    SceneObject& first = world.Create("first");
    Probe& late = AddProbe(first, "late");
    late.SetEnabled(false);
    SceneObject& second = world.Create("second");
    AddProbe(second, "second");
    SceneObject& parent = world.Create("parent");
    parent.SetActive(false);
    SceneObject& child = world.Create("child", &parent);
    AddProbe(child, "child");
    world.Frame(0);
    // This drops the calls of the first frame, in which only the second probe could start. It
    // therefore shows up below with an update but no first-frame call.
    calls.clear();
    late.SetEnabled(true);
    parent.SetActive(true);
    world.Frame(0);
    // Late started a frame after second, yet updates before it: the order follows creation, not
    // the moment of enabling.
    EXPECT_EQ(calls, (std::vector<std::string>{"late:first", "child:first", "late:update", "second:update", "child:update"}));
}

TEST_F(SceneTest, ComponentDisabledEarlierInTheFrameIsSkipped) {
    SceneObject& o = world.Create("o");
    Probe& a = AddProbe(o, "a");
    Probe& b = AddProbe(o, "b");
    // Probe a was added first, so its update comes before b's and can still switch b off within
    // the same frame.
    a.OnUpdate = [&] { b.SetEnabled(false); };
    world.Frame(0);
    EXPECT_EQ(calls.back(), "a:update");
}

TEST_F(SceneTest, DestructionIsDeferredToTheEndOfTheFrameAndStopsCalls) {
    SceneObject& killer = world.Create("killer");
    Probe& k = AddProbe(killer, "killer");
    // The victim is created after the killer, so its own update would still be due in the frame of
    // the request.
    SceneObject& victim = world.Create("victim");
    AddProbe(victim, "victim");
    SceneObject& child = world.Create("child", &victim);
    Ref<SceneObject> victimRef(victim), childRef(child);
    bool readableAfterRequest = false;
    k.OnUpdate = [&] {
        world.Destroy(victim);
        // Read inside the update, right after the request: the handle still resolves and the
        // object's data is intact until the frame ends.
        readableAfterRequest = victimRef.Get() != nullptr && victim.Name == "victim";
        k.OnUpdate = nullptr;
    };
    world.Frame(0);
    EXPECT_TRUE(readableAfterRequest);
    EXPECT_FALSE(victimRef);
    EXPECT_FALSE(childRef) << "children go with their parent";
    EXPECT_EQ(world.Find("victim"), nullptr);
    world.Frame(0);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "victim:update"), 0)
        << "a destroyed object gets no call after the request, even later in the same frame";
}

TEST_F(SceneTest, CloneBuildsAnIndependentTreeWithInternalReferencesRemapped) {
    Template tpl("zombie");
    SceneObject& arm = tpl.Create("Arm");
    arm.Trans().SetLocalPosition({1, 0, 0});
    Probe& p = AddProbe(tpl.Root(), "tpl");
    p.Target = Ref<Transform>(arm.Trans());
    SceneObject& outside = world.Create("outside");
    tpl.Root().Get<Probe>()->OnUpdate = nullptr;

    SceneObject& clone = world.Clone(tpl, {5, 5, 0}, 90);
    Probe* cp = clone.Get<Probe>();
    ASSERT_NE(cp, nullptr);
    // A single entry also shows that building the template made no creation call; only the clone
    // did.
    EXPECT_EQ(calls, (std::vector<std::string>{"tpl:created"})) << "a clone's creation calls run at once";
    EXPECT_EQ(cp->Target.Get(), &clone.Child("Arm")->Trans()) << "reference into the template points into the clone";
    // The arm sits at (1, 0) under the root. The clone's turn of 90 degrees makes that (0, 1), and
    // its position (5, 5) then gives (5, 6).
    Vec3 armPos = clone.Child("Arm")->Trans().Position();
    EXPECT_NEAR(armPos.x, 5, 1e-5);
    EXPECT_NEAR(armPos.y, 6, 1e-5);

    // Changes to the clone must not reach the template, or later clones would inherit them.
    clone.Trans().SetLocalScale(3);
    cp->Tag = "changed";
    EXPECT_EQ(tpl.Root().Trans().LocalScale().x, 1);
    EXPECT_EQ(tpl.Get<Probe>()->Tag, "tpl");
    // A reference to something outside the template is copied as it is.
    tpl.Get<Probe>()->Target = Ref<Transform>(outside.Trans());
    SceneObject& second = world.Clone(tpl, {}, 0);
    EXPECT_EQ(second.Get<Probe>()->Target.Get(), &outside.Trans());
}

TEST_F(SceneTest, HandlesEmptyOnDestroyAndNeverResolveToAReusedSlot) {
    SceneObject& a = world.Create("a");
    Probe& probe = AddProbe(a, "a");
    Ref<Probe> ref(probe);
    Ref<Transform> tref(a.Trans());
    EXPECT_EQ(ref.Get(), &probe);
    world.Destroy(a);
    EXPECT_TRUE(ref) << "still readable until the end of the frame";
    world.Frame(0);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(tref);
    // New objects may take over the freed storage, and the old handle must stay empty all the
    // same.
    for (int i = 0; i < 10; ++i) world.Create("filler");
    EXPECT_FALSE(ref);
}

TEST_F(SceneTest, SceneLoadKeepsMarkedObjectsAndFirstRequestWins) {
    world.RegisterScene(0, [](World& w) { w.Create("menu thing"); });
    world.RegisterScene(1, [](World& w) { w.Create("run thing"); });
    world.LoadSceneNow(0);
    SceneObject& keeper = world.Create("keeper");
    keeper.KeepAcrossLoads();
    // LoadScene only notes a request, which the next frame carries out. The second call does not
    // replace the first, so scene 1 is built and the unmarked object of scene 0 goes.
    world.LoadScene(1);
    world.LoadScene(0);
    world.Frame(0);
    EXPECT_EQ(world.SceneIndex(), 1);
    EXPECT_NE(world.Find("keeper"), nullptr);
    EXPECT_NE(world.Find("run thing"), nullptr);
    EXPECT_EQ(world.Find("menu thing"), nullptr);
}

TEST_F(SceneTest, FindWalksPathsAndActiveInHierarchyFollowsParents) {
    SceneObject& canvas = world.Create("Canvas");
    SceneObject& main = world.Create("Main", &canvas);
    SceneObject& play = world.Create("Play", &main);
    EXPECT_EQ(world.Find("Canvas/Main/Play"), &play);
    EXPECT_EQ(world.Find("Canvas/Nope"), nullptr);
    EXPECT_EQ(play.Path(), "Canvas/Main/Play");
    // Switching off a parent leaves the child's own flag as it was, so the child comes back as it
    // was set when the parent is switched on again.
    main.SetActive(false);
    EXPECT_TRUE(play.ActiveSelf());
    EXPECT_FALSE(play.ActiveInHierarchy());
}

TEST(TransformTest, PointsConvertThroughPositionRotationAndScale) {
    World world;
    SceneObject& parent = world.Create("p");
    parent.Trans().SetPosition({2, 3, 0});
    parent.Trans().SetRotation(90);
    parent.Trans().SetLocalScale(Vec3{2, 2, 1});
    SceneObject& child = world.Create("c", &parent);
    child.Trans().SetLocalPosition({1, 0, 0});
    // Scale applies first, then rotation, then position: (1, 0) becomes (2, 0), then (0, 2), then
    // (2, 5). The inverse below undoes these in reverse order.
    Vec3 w = child.Trans().Position();
    EXPECT_NEAR(w.x, 2, 1e-5);
    EXPECT_NEAR(w.y, 5, 1e-5);
    Vec3 back = parent.Trans().InverseTransformPoint(w);
    EXPECT_NEAR(back.x, 1, 1e-5);
    EXPECT_NEAR(back.y, 0, 1e-5);
    // Own-axis moves ignore scale.
    parent.Trans().Translate({1, 0, 0});
    // After the turn the parent's own x axis points up in the world, so y goes from 3 to 4. With
    // the scale of 2 applied it would reach 5.
    EXPECT_NEAR(parent.Trans().Position().y, 4, 1e-5);
    // Re-parenting keeps the world placement.
    child.Trans().SetParent(nullptr, true);
    // The parent at y 4 plus the scaled arm of 2 gives 6. Without a parent, the child's local
    // values must now hold the inherited turn and scale themselves.
    EXPECT_NEAR(child.Trans().Position().y, 6, 1e-5);
    EXPECT_NEAR(child.Trans().Rotation(), 90, 1e-5);
    EXPECT_NEAR(child.Trans().LocalScale().x, 2, 1e-5);
}

TEST(RotationTest, BlendTakesTheShorterArc) {
    // From 170 to -170 the short way is 20 degrees through 180, not 340 back through 0. Factors
    // outside 0 to 1 are clamped to the ends: 2 gives 90 and -1 gives 0.
    struct Case { float from, to, f, expected; };
    for (Case c : {Case{170, -170, 0.5f, 180}, Case{-170, 170, 0.5f, 180}, Case{10, 50, 0.25f, 20},
                   Case{0, 90, 2.0f, 90}, Case{0, 90, -1.0f, 0}}) {
        // The difference is wrapped before comparing, because -180 and 180 are the same rotation.
        EXPECT_NEAR(std::fabs(WrapDegrees(BlendRotation(c.from, c.to, c.f) - c.expected)), 0, 1e-3)
            << c.from << " -> " << c.to << " by " << c.f;
    }
}

}  // namespace
}  // namespace hd
