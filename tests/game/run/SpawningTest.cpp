// Spawning ahead of the character with the clearance rules, and removal once left behind.
#include <gtest/gtest.h>

#include <cmath>

#include "enemies/Zombie.h"
#include "platform/scene/World.h"
#include "platform/ui/RectTransform.h"
#include "run/PlayerMovementNew.h"
#include "run/SpawnedObject.h"
#include "support/TestWorld.h"

namespace hd {
namespace {

std::vector<SpawnedObject*> LiveObstacles(World& world) {
    std::vector<SpawnedObject*> found;
    for (SceneObject* root : world.Roots()) {
        if (auto* o = root->Get<SpawnedObject>()) found.push_back(o);
    }
    return found;
}

TEST(SpawningTest, StandingStillBringsZombiesButNoObstacles) {
    TestWorld t;
    t.StartMenu();
    PlayerMovementNew& run = t.StartRun();
    t.RunFor(3.0);
    EXPECT_TRUE(LiveObstacles(t.world).empty());
    EXPECT_GE(run.ZombieList.size(), 5u);
    Vec3 me = run.VarTransform->Position();
    for (auto& z : run.ZombieList) {
        float d = Distance2D(z->Trans().Position(), me);
        EXPECT_LE(d, 10.01f) << "spawned ten ahead and pursuing";
    }
}

TEST(SpawningTest, WalkingSpawnsAheadWithTheClearanceRulesAndRemovesWhatIsLeftBehind) {
    TestWorld t(7);
    t.StartMenu();
    PlayerMovementNew& run = t.StartRun();
    run.VarTransform->SetRotation(0);
    Vec2 base = run.Joystick->Trans().Position().XY();
    t.world.GetInput().FingerDown(1, base + Vec2{100, 0});
    // Phase keeps the character walking through whatever spawns in its way.
    run.AbilityNum = 1;
    std::size_t seen = 0;
    for (int second = 0; second < 40; ++second) {
        run.AbilityPower = 10;
        t.world.GetInput().KeyDown(Key::Space);
        t.RunFor(1.0);
        Vec3 me = run.VarTransform->Position();
        auto obstacles = LiveObstacles(t.world);
        seen += obstacles.size();
        for (SpawnedObject* o : obstacles) {
            EXPECT_LT(Distance2D(o->Trans().Position(), me), 11.0f) << "left-behind objects are gone";
        }
        for (std::size_t i = 0; i < run.SpawnedObjectsList.size(); ++i) {
            for (std::size_t j = i + 1; j < run.SpawnedObjectsList.size(); ++j) {
                SpawnedObject& a = *run.SpawnedObjectsList[i];
                SpawnedObject& b = *run.SpawnedObjectsList[j];
                EXPECT_GE(Distance2D(a.Trans().Position(), b.Trans().Position()) + 1e-4f,
                          std::max(a.ObjectSize, b.ObjectSize));
            }
        }
        for (auto& o : run.SpawnedObjectsList) {
            EXPECT_GT(o->ObjectSize, SpawnedObject::DecorationSize) << "decoration is never tracked";
        }
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_GT(seen, 20u);
}

TEST(SpawningTest, SpawnIntervalShrinksWithSurvivalTimeToItsFloor) {
    TestWorld t;
    t.StartMenu();
    PlayerMovementNew& run = t.StartRun();
    // At 1600 s the interval reaches 0.1 s: at most ten attempts per second.
    run.StartTime = static_cast<float>(Clock::Now()) - 1700;
    std::size_t before = run.ZombieList.size();
    t.RunFor(1.0);
    std::size_t made = run.ZombieList.size() - before;
    EXPECT_GE(made, 5u) << "some attempts are given up for clearance";
    EXPECT_LE(made, 11u);
}

}  // namespace
}  // namespace hd
