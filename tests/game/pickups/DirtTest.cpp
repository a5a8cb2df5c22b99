// The dirt trail of the heavier skins: when particles are made, where, and how they fade.
#include <gtest/gtest.h>

#include <set>

#include "enemies/Zombie.h"
#include "pickups/DirtSpawner.h"
#include "platform/input/Input.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/Template.h"
#include "platform/ui/RectTransform.h"
#include "profile/SaveAndLoad.h"
#include "run/PlayerMovementNew.h"
#include "support/TestWorld.h"

namespace hd {
namespace {

// Runs a game with a chosen skin on an emptied field and finds the dirt particles among the
// world's root objects. Start must come first in each test: it sets the run pointer, which belongs
// to the world and is null until then.
class DirtTest : public ::testing::Test {
protected:
    void Start(int skin) {
        t.StartMenu();
        // Set between menu and run, so that the run starts with this skin already active.
        t.Profile().ActiveSkin = skin;
        run = &t.StartRun();
        // A quiet field: no obstacles, and no zombie comes near.
        run->ObjectsList.clear();
        run->SpawnRate = 1e6f;
        for (auto& z : run->ZombieList) {
            // The list may hold references that are already empty, hence the check. The zombies
            // are destroyed before the list is cleared, as clearing alone would leave them in the
            // world.
            if (z) t.world.Destroy(z->Object());
        }
        run->ZombieList.clear();
        t.Frames(1);
    }
    // Presses 100 to the right of the joystick's centre. The finger stays down over the following
    // frames until Stand lifts the same finger number.
    void Walk() { t.world.GetInput().FingerDown(1, run->Joystick->Trans().Position().XY() + Vec2{100, 0}); }
    void Stand() { t.world.GetInput().FingerUp(1); }
    SceneObject& Art() { return *run->Object().Child("Player Art"); }
    // Particles are recognised by the name of their root object, so a template swapped in by a
    // test must also be called Dirt. Those already being destroyed are left out.
    std::vector<SceneObject*> Particles() {
        std::vector<SceneObject*> found;
        for (SceneObject* root : t.world.Roots()) {
            if (root->Name == "Dirt" && !root->Destroying()) found.push_back(root);
        }
        return found;
    }
    // Index in the upper 32 bits, generation in the lower, so two objects with the same index but
    // different generations are not taken for one.
    static uint64_t Key(const SceneObject* o) { return uint64_t{o->Id().index} << 32 | o->Id().generation; }
    std::set<uint64_t> ParticleIds() {
        std::set<uint64_t> ids;
        for (SceneObject* p : Particles()) ids.insert(Key(p));
        return ids;
    }

    TestWorld t;
    PlayerMovementNew* run = nullptr;
};

enum class Stop { Standing, Paused, Dying };

class DirtStopTest : public DirtTest, public ::testing::WithParamInterface<Stop> {};

TEST_P(DirtStopTest, NoNewParticleButTheOldOnesFadeAway) {
    Start(15);
    Walk();
    t.Frames(10);
    // Ten frames of walking at about one particle a frame; the bound leaves room for the first
    // frames, before the trail starts.
    ASSERT_GE(Particles().size(), 8u);
    switch (GetParam()) {
        case Stop::Standing: Stand(); break;
        case Stop::Paused:
            // The key is held for one whole frame so that the run sees it, then released. The
            // assertion makes sure that the case really tests a paused run.
            t.world.GetInput().KeyDown(Key::Back);
            t.Frames(1);
            t.world.GetInput().KeyUp(Key::Back);
            ASSERT_TRUE(run->Paused);
            break;
        case Stop::Dying: run->Death(); break;
    }
    // The trail reads the flags before the run controller's own update of the frame.
    t.Frames(2);
    // Taken only after the stop has reached the trail; from here on each particle found must be
    // one of these.
    std::set<uint64_t> before = ParticleIds();
    t.RunFor(0.5);
    for (uint64_t id : ParticleIds()) EXPECT_TRUE(before.contains(id)) << "a particle was made";
    // 1.1 seconds after the snapshot, well past a particle's life of about 0.8, so none may be
    // left even while paused or dying.
    t.RunFor(0.6);
    EXPECT_TRUE(Particles().empty()) << "particles made before go on fading";
}

INSTANTIATE_TEST_SUITE_P(States, DirtStopTest, ::testing::Values(Stop::Standing, Stop::Paused, Stop::Dying));

TEST_F(DirtTest, OneParticlePerFrameAlternatingAndStartingAtTheSecondPoint) {
    Start(16);
    Walk();
    t.Frames(1);  // the finger takes hold and the character walks; the trail sees it from the next frame
    std::set<uint64_t> seen = ParticleIds();
    ASSERT_TRUE(seen.empty());
    std::vector<float> sides;
    for (int frame = 0; frame < 8; ++frame) {
        t.Frames(1);
        std::vector<SceneObject*> made;
        for (SceneObject* p : Particles()) {
            // The insertion succeeds only for an id not met before, which singles out this frame's
            // particle.
            if (seen.insert(Key(p)).second) made.push_back(p);
        }
        ASSERT_EQ(made.size(), 1u) << "frame " << frame;
        // Across the character's facing, the two points lie 0.16 to either side; the jitter is at most 0.06.
        sides.push_back(run->VarTransform->InverseTransformPoint(made[0]->Trans().Position()).y);
    }
    for (std::size_t i = 0; i < sides.size(); ++i) {
        // With the points 0.16 to either side and a jitter of up to 0.06, a particle lies at least
        // 0.10 from the middle. The limit of 0.09 leaves a little for rounding and still tells the
        // sides apart.
        if (i % 2 == 0) {
            EXPECT_LT(sides[i], -0.09f) << "particle " << i << " at Dirt Spawn 2";
        } else {
            EXPECT_GT(sides[i], 0.09f) << "particle " << i << " at Dirt Spawn 1";
        }
    }
}

TEST_F(DirtTest, FullAlphaForThreeTenthsThenFadesAtTwoPerSecondUntilDestroyed) {
    Start(17);
    Walk();
    t.Frames(3);
    Stand();
    std::vector<SceneObject*> all = Particles();
    ASSERT_FALSE(all.empty());
    // The age below is counted from the current clock, so this must be a particle from the latest
    // frame, still at full alpha. The Ref shows when it is destroyed.
    Ref<SceneObject> last(*all.back());
    SpriteRenderer* sprite = last->Get<SpriteRenderer>();
    double made = Clock::Now();
    float previous = sprite->Tint.a;
    ASSERT_EQ(previous, 1.0f);
    int frames = 0;
    while (last) {
        t.Frames(1);
        ++frames;
        ASSERT_LT(frames, 120) << "never destroyed";
        double age = Clock::Now() - made;
        if (!last) {
            // The last alpha seen, less one frame's fade, must have come down to 0.0001. A
            // particle removed while still clearly visible fails here.
            EXPECT_LE(previous - 2 * TestWorld::FrameTime, 0.0001 + 1e-5) << "destroyed only at the end";
            break;
        }
        float alpha = sprite->Tint.a;
        EXPECT_GT(alpha, 0.0001f) << "alive at " << age;
        // The frame in which the fade begins falls between the two branches and is left unchecked,
        // as it may fade by less than a full frame's worth.
        if (age < 0.3 - 1e-4) {
            EXPECT_EQ(alpha, 1.0f) << "at " << age;
        } else if (age > 0.3 + TestWorld::FrameTime) {
            EXPECT_NEAR(previous - alpha, 2 * TestWorld::FrameTime, 1e-4) << "at " << age;
        }
        EXPECT_EQ(sprite->Tint.r + sprite->Tint.g + sprite->Tint.b, 3.0f);
        previous = alpha;
    }
    // 0.3 seconds at full alpha and 1 / 2 = 0.5 of fading make 0.8, with two and a half frames of
    // tolerance.
    EXPECT_NEAR(frames * TestWorld::FrameTime, 0.8, 2.5 * TestWorld::FrameTime);
}

TEST_F(DirtTest, AnAlmostClearTemplateIsDestroyedInTheFrameItIsMade) {
    Start(15);
    Template faint("Dirt");
    // Exactly the alpha at which a particle no longer counts as alive, so not one may be seen
    // after the frame that made it.
    faint.Root().Add<SpriteRenderer>().Tint = {1, 1, 1, 0.0001f};
    // The spawner keeps a pointer to this local template, which therefore has to live through all
    // the frames below. The swap comes after Start because the art exists only once the run does.
    Art().Get<DirtSpawner>()->DirtObject = &faint;
    Walk();
    for (int frame = 0; frame < 10; ++frame) {
        t.Frames(1);
        EXPECT_TRUE(Particles().empty());
    }
}

struct SkinCase {
    int skin;
    bool trail;
};

// GoogleTest finds this by argument type and prints a failing case as "skin 15" instead of raw
// bytes.
void PrintTo(const SkinCase& c, std::ostream* os) { *os << "skin " << c.skin; }

class DirtSkinTest : public DirtTest, public ::testing::WithParamInterface<SkinCase> {};

// 14 and 15 stand on either side of the bound. The lift is checked along with the trail, as both
// depend on the same skins.
TEST_P(DirtSkinTest, OnlySkinsAboveFourteenKickUpDirtAndLiftTheArt) {
    Start(GetParam().skin);
    Walk();
    t.RunFor(0.5);
    EXPECT_EQ(!Particles().empty(), GetParam().trail);
    Vec3 art = Art().Trans().LocalPosition();
    EXPECT_FLOAT_EQ(art.x, 0);
    EXPECT_FLOAT_EQ(art.y, GetParam().trail ? 0.17f : 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Skins, DirtSkinTest, ::testing::Values(SkinCase{0, false}, SkinCase{14, false}, SkinCase{15, true}));

}  // namespace
}  // namespace hd
