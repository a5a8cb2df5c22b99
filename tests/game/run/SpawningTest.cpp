// Spawning ahead of the character with the clearance rules, and removal once left behind.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "enemies/Zombie.h"
#include "game/run/QuietRun.h"
#include "pickups/Coin.h"
#include "platform/random/Random.h"
#include "platform/render/Animator.h"
#include "platform/scene/World.h"
#include "platform/ui/RectTransform.h"
#include "run/PlayerMovementNew.h"
#include "run/SpawnedObject.h"
#include "support/TestWorld.h"

namespace hd {
namespace {

// Checks when the run's spawner makes zombies, obstacles and coins, where it puts them and what it
// gives up for lack of room. The spawner works from lists on the run: ObjectsList and ObjectRarity
// say what may be rolled, while ZombieList and SpawnedObjectsList hold what was made and stands in
// the way. The tests edit these lists directly to leave one cause at a time, then step frames and
// compare. Survival time is set through StartTime, which has to be renewed before each frame where
// it must stand still. Zombies are cleared by destroying the objects and emptying the list
// together, so that no dead entries are counted later.
void ClearZombies(TestWorld& t, PlayerMovementNew& run) {
    for (const Ref<Zombie>& z : run.ZombieList) {
        if (z) t.world.Destroy(z->Object());
    }
    run.ZombieList.clear();
}

// Returns the first template of that kind. With none, the test is marked failed and null comes
// back, so callers assert on the result before using it.
TemplateRef TemplateOfKind(const TestWorld& t, const std::string& kind) {
    for (const ObstacleKind& o : t.content.Run().Obstacles) {
        if (o.Kind == kind) return o.Made.get();
    }
    ADD_FAILURE() << "no obstacle template " << kind;
    return nullptr;
}

// Looks through the root objects of the world, so it finds decorations too, which the run's
// SpawnedObjectsList leaves out. The pointers are plain ones and should not be kept over a frame,
// in which objects may be removed.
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
    // At 0.3 s between attempts, three seconds give about ten. Five are asked for, as attempts
    // without enough clearance are given up.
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
    // The finger is held to the right of the base and not lifted, so the character walks right for
    // the whole test.
    t.world.GetInput().FingerDown(1, base + Vec2{100, 0});
    // Phase keeps the character walking through whatever spawns in its way.
    run.AbilityNum = AbilityKind::Phase;
    std::size_t seen = 0;
    for (int second = 0; second < 40; ++second) {
        // Refilled every second, so that the ability does not run out during the forty seconds.
        run.AbilityPower = 10;
        t.world.GetInput().KeyDown(Key::Space);
        t.RunFor(1.0);
        Vec3 me = run.VarTransform->Position();
        auto obstacles = LiveObstacles(t.world);
        // A sum over the seconds: an object that stays for three of them adds three, so this is
        // not a number of different objects.
        seen += obstacles.size();
        for (SpawnedObject* o : obstacles) {
            // Objects appear ten away, so eleven leaves one unit of slack for removal.
            EXPECT_LT(Distance2D(o->Trans().Position(), me), 11.0f) << "left-behind objects are gone";
        }
        // Any two tracked objects must be at least the larger of their sizes apart: sizes 1 and 2
        // need a distance of 2. The small addition takes up rounding.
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
        // Stops at the first bad second, since the same fault would be reported again in those
        // that follow.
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
    // Ten attempts fit into the second, and one more may fall on its edge.
    EXPECT_LE(made, 11u);
}

// Survival time held where it is for the next frame.
void HoldSurvival(PlayerMovementNew& run, float survival) {
    // The clock moves on by one frame before the run reads it, so that frame is added in advance.
    // At time 5 with frames of 0.5, holding 60 sets the start to -54.5, and the next frame at 5.5
    // reads 60 again.
    run.StartTime = static_cast<float>(Clock::Now() + Clock::FrameTime()) - survival;
}

TEST(SpawningTest, SpawnIntervalShrinksBy0075PerMinuteBeforeItsFloor) {
    TestWorld t;
    // Short frames, so that an attempt comes within a millisecond of being due.
    constexpr double Frame = 1.0 / 1024;
    t.world.GameClock().SetFixedStep(Frame);
    t.StartMenu();
    PlayerMovementNew& run = t.StartRun();
    // Without obstacles to roll, nothing but zombies could take up room, and those are cleared
    // after each frame.
    run.ObjectsList.clear();
    struct Case {
        float survival, interval;
    };
    // The interval loses 0.0075 s for each minute, or 0.000125 for each second: 400 s take off
    // 0.05, leaving 0.25. At 1599 s it is still just above the floor and at 1600 s it meets it. At
    // 3000 s the line would have fallen below zero, so that case shows the floor holding.
    for (Case c : {Case{0, 0.3f}, Case{400, 0.25f}, Case{800, 0.2f}, Case{1200, 0.15f}, Case{1599, 0.100125f},
                   Case{1600, 0.1f}, Case{3000, 0.1f}}) {
        std::vector<double> spawnedAt;
        // The limit on frames, nearly two seconds, ends the loop if zombies stop coming; the
        // assertion after it then fails before the times are indexed.
        for (int frame = 0; spawnedAt.size() < 3 && frame < 2000; ++frame) {
            HoldSurvival(run, c.survival);
            t.Frames(1);
            // Nothing left in the way: every attempt makes its zombie.
            if (!run.ZombieList.empty()) spawnedAt.push_back(Clock::Now());
            ClearZombies(t, run);
        }
        ASSERT_EQ(spawnedAt.size(), 3u) << c.survival;
        // The first gap may be left over from the previous case.
        EXPECT_NEAR(spawnedAt[2] - spawnedAt[1], c.interval, 1.5 * Frame) << "at " << c.survival << " s";
    }
}

struct ChanceCase {
    float chance, survival;
    float low, high;  // of the share of rolls that spawn the template
};

// GoogleTest finds this by its name and argument types and uses it to show the case in messages,
// in place of the raw bytes.
void PrintTo(const ChanceCase& c, std::ostream* os) {
    *os << c.chance << "% at " << c.survival << " s";
}

class ObstacleChanceTest : public ::testing::TestWithParam<ChanceCase> {};

// A template's chance is multiplied by 1 at the start of a run, 2 after a minute, 3 from two on.
TEST_P(ObstacleChanceTest, ChanceTimesTheModifierOfTheSurvivalTime) {
    const ChanceCase& c = GetParam();
    QuietRun q(0, {}, 0.25);
    PlayerMovementNew& run = *q.run;
    // Decorations pass every clearance test: each roll that passes its draw spawns. The second
    // passes every roll, so it counts them.
    TemplateRef measured = TemplateOfKind(q.t, "grass_tuft"), counter = TemplateOfKind(q.t, "flowers");
    ASSERT_TRUE(measured && counter);
    // The two lists run in parallel: the rarity at an index belongs to the template at the same
    // index.
    run.ObjectsList = {measured, counter};
    run.ObjectRarity = {c.chance, 100};
    // Obstacles are rolled for only while the character walks, so the finger stays down
    // throughout.
    q.t.world.GetInput().FingerDown(1, run.Joystick->Trans().Position().XY() + Vec2{100, 0});
    std::set<const SceneObject*> live;
    std::size_t rolls = 0, spawned = 0;
    // Four frames to the second for 300 seconds give about 300 rolls.
    for (int frame = 0; frame < 4 * 300; ++frame) {
        HoldSurvival(run, c.survival);
        q.t.Frames(1);
        // The objects of this frame are held against those of the one before, so that each is
        // counted when it first appears and not again while it stays.
        std::set<const SceneObject*> now;
        for (SceneObject* root : q.t.world.Roots()) {
            if (!root->Get<SpawnedObject>()) continue;
            now.insert(root);
            if (live.contains(root)) continue;
            (root->Name == counter->Root().Name ? rolls : spawned) += 1;
        }
        live = std::move(now);
    }
    ASSERT_GT(rolls, 250u) << "the character walked, so the rolls came once a second";
    float share = static_cast<float>(spawned) / static_cast<float>(rolls);
    EXPECT_GE(share, c.low) << spawned << " of " << rolls;
    EXPECT_LE(share, c.high) << spawned << " of " << rolls;
}

// The modifier climbs evenly between the whole minutes: 20 at 90 s becomes 20 x 2.5 = 50, the
// middle of its band. The bands leave 0.06 to 0.08 on either side for luck over some 300 rolls. A
// third at 120 s reaches 100 and must spawn every time, and a chance of 0 must not spawn at any
// modifier.
INSTANTIATE_TEST_SUITE_P(Modifiers, ObstacleChanceTest,
                         ::testing::Values(ChanceCase{20, 0, 0.14f, 0.26f}, ChanceCase{20, 59, 0.32f, 0.48f},
                                           ChanceCase{20, 60, 0.33f, 0.47f}, ChanceCase{20, 90, 0.42f, 0.58f},
                                           ChanceCase{20, 300, 0.52f, 0.68f}, ChanceCase{100.0f / 3, 120, 1, 1},
                                           ChanceCase{30, 600, 0.82f, 0.98f}, ChanceCase{0, 600, 0, 0}));

enum Blocker { NoBlocker, ZombieBlocker, ObstacleBlocker };

struct ClearanceCase {
    const char* name;
    bool obstacleRoll;  // a tree (clearance 1) rolled for; otherwise the zombie spawner's attempt
    Blocker blocker;
    float blockerSize;  // of an obstacle in the way
    float distance;     // of the blocker from the spawn point
    bool spawns;
};

void PrintTo(const ClearanceCase& c, std::ostream* os) {
    *os << c.name;
}

class ClearanceTest : public ::testing::TestWithParam<ClearanceCase> {};

// The spawn point is drawn from a known seed, the blocker put at a known distance from it.
TEST_P(ClearanceTest, SpawnsOnlyClearOfWhatIsThere) {
    const ClearanceCase& c = GetParam();
    TestWorld t;
    // Half-second frames: every frame is due for a zombie spawn, and the first walking one for a roll.
    t.world.GameClock().SetFixedStep(0.5);
    t.StartMenu();
    PlayerMovementNew& run = t.StartRun();
    TemplateRef tree = TemplateOfKind(t, "tree");
    ASSERT_TRUE(tree);
    // The distances in the tree cases are worked out for a clearance of 1, so a changed template
    // should stop the test here.
    ASSERT_EQ(tree->Get<SpawnedObject>()->ObjectSize, 1);
    run.ObjectsList.clear();
    if (c.obstacleRoll) run.ObjectsList = {tree};
    run.ObjectRarity = {100};
    ClearZombies(t, run);
    run.VarTransform->SetPosition({0, 0, 0});
    run.VarTransform->SetRotation(0);
    Ref<Zombie> zombie;
    Ref<SpawnedObject> obstacle;
    if (c.blocker == ZombieBlocker) {
        // The blocker waits five units off to the side while the first frame sets it up, and is
        // moved to its place afterwards.
        zombie = Ref<Zombie>(t.world.Clone(*run.ZombieVar, {0, -5, 0}, 0).Get<Zombie>());
    } else if (c.blocker == ObstacleBlocker) {
        obstacle = Ref<SpawnedObject>(t.world.Clone(*tree, {0, -5, 0}, 0).Get<SpawnedObject>());
        obstacle->ObjectSize = c.blockerSize;
        // A copy made by the test is entered by hand, as the spawner's list is where obstacles in
        // the way are kept.
        run.SpawnedObjectsList.push_back(obstacle);
    }
    if (c.obstacleRoll) t.world.GetInput().FingerDown(1, run.Joystick->Trans().Position().XY() + Vec2{100, 0});
    t.Frames(1);  // the blockers' set-up, and the first step walked
    // Removes what the first frame spawned. The blocking zombie is not yet in the list, so it
    // survives this and is added only afterwards; the other order would destroy it.
    ClearZombies(t, run);
    if (zombie) {
        // Keeps it from walking off its measured place during the frame that is checked.
        zombie->MovementSpeed = 0;
        run.ZombieList.emplace_back(zombie.Get());
    }

    // Nothing else draws before the spawner in the next frame.
    constexpr uint64_t Seed = 99;
    Random::Seed(Seed);
    // A roll for an obstacle uses up one number for its chance before the position is drawn, so
    // the same number is taken here to stay in step.
    if (c.obstacleRoll) Random::Range(0.0f, 100.0f);
    float y = Random::Range(-0.5f, 0.5f);
    // Seeded again so that the spawner draws the very numbers just used to foretell its point.
    Random::Seed(Seed);
    // The point lies ten units out, within 45 degrees either side of the facing: y of 0 gives (10,
    // 0), y of 0.5 gives about (7.07, 7.07). It is then turned from the character's own axes into
    // the world's.
    Vec2 ahead = Vec2{0.5f, y}.Normalized() * 10;
    Vec3 p = run.VarTransform->TransformPoint({ahead.x, ahead.y, 0});
    p.z = 0;
    // 0.6 and 0.8 are the sides of a right triangle with long side 1, so the blocker ends up
    // exactly the wanted distance away.
    Vec3 blockerAt = p + Vec3{0.6f * c.distance, 0.8f * c.distance, 0};
    if (zombie) zombie->VarTransform->SetPosition(blockerAt);
    if (obstacle) obstacle->Trans().SetPosition(blockerAt);

    std::size_t zombies = run.ZombieList.size(), obstacles = run.SpawnedObjectsList.size();
    t.Frames(1);
    std::size_t made = c.obstacleRoll ? run.SpawnedObjectsList.size() - obstacles : run.ZombieList.size() - zombies;
    ASSERT_EQ(made, c.spawns ? 1u : 0u);
    // Without a spawn the last entry would be the blocker, or there would be none, so the position
    // is not read.
    if (!c.spawns) return;
    Vec3 at =
        c.obstacleRoll ? run.SpawnedObjectsList.back()->Trans().Position() : run.ZombieList.back()->Trans().Position();
    EXPECT_LT(Distance2D(at, p), 1e-4f) << "spawned where the seed put it";
}

// Each pair lies 0.01 either side of a limit. Two zombies need 0.6; a zombie and an obstacle need
// the obstacle's size plus 0.3, so 2.3 for size 2 and 1.3 for the tree. Two obstacles need the
// larger size: 1 beside a blocker of 0.5, and 2 beside one of 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClearanceTest,
    ::testing::Values(ClearanceCase{"ZombieInTheOpen", false, NoBlocker, 0, 0, true},
                      ClearanceCase{"ZombieNextToAZombie", false, ZombieBlocker, 0, 0.59f, false},
                      ClearanceCase{"ZombieJustClearOfAZombie", false, ZombieBlocker, 0, 0.61f, true},
                      ClearanceCase{"ZombieNextToAnObstacle", false, ObstacleBlocker, 2, 2.29f, false},
                      ClearanceCase{"ZombieJustClearOfAnObstacle", false, ObstacleBlocker, 2, 2.31f, true},
                      ClearanceCase{"TreeInTheOpen", true, NoBlocker, 0, 0, true},
                      ClearanceCase{"TreeNextToAZombie", true, ZombieBlocker, 0, 1.29f, false},
                      ClearanceCase{"TreeJustClearOfAZombie", true, ZombieBlocker, 0, 1.31f, true},
                      ClearanceCase{"TreeNextToASmallerObstacle", true, ObstacleBlocker, 0.5f, 0.99f, false},
                      ClearanceCase{"TreeJustClearOfASmallerObstacle", true, ObstacleBlocker, 0.5f, 1.01f, true},
                      ClearanceCase{"TreeNextToALargerObstacle", true, ObstacleBlocker, 2, 1.99f, false},
                      ClearanceCase{"TreeJustClearOfALargerObstacle", true, ObstacleBlocker, 2, 2.01f, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct TimepauseSpawn {
    bool coins;   // upgrade slot 6
    bool freeze;  // upgrade slot 8
    float animSpeed;
};

void PrintTo(const TimepauseSpawn& c, std::ostream* os) {
    *os << (c.coins ? "slot 6" : c.freeze ? "slot 8" : "neither slot");
}

class TimepauseSpawnTest : public ::testing::TestWithParam<TimepauseSpawn> {};

TEST_P(TimepauseSpawnTest, DuringTheUseTheSpawnerSlowsOrFreezesItsZombiesOrMakesCoins) {
    const TimepauseSpawn& c = GetParam();
    TestWorld t;
    t.StartMenu();
    t.Profile().ActiveAbility = AbilityKind::Timepause;
    t.Profile().AbilityUpgrades[UpgradeSlot::TimepauseCoinsInstead] = c.coins;
    t.Profile().AbilityUpgrades[UpgradeSlot::TimepauseFreeze] = c.freeze;
    PlayerMovementNew& run = t.StartRun();
    run.ObjectsList.clear();
    ClearZombies(t, run);
    t.world.GetInput().KeyDown(Key::Space);
    std::size_t zombies = 0, coins = 0;
    std::set<const SceneObject*> seenCoins;
    for (int frame = 0; frame < 6 * 60; ++frame) {
        // Kept full so that one use of the ability lasts the whole loop, which the assertion below
        // checks in every frame.
        run.AbilityPower = 10;
        t.Frames(1);
        ASSERT_TRUE(run.UsingAbility);
        for (const Ref<Zombie>& z : run.ZombieList) {
            ++zombies;
            EXPECT_EQ(z->OwnAnim->Speed, c.animSpeed) << "as born";
        }
        // Clearing after each frame means a zombie is counted once, looked at as it was born, and
        // does not block the next.
        ClearZombies(t, run);
        for (SceneObject* root : t.world.Roots()) {
            // A coin stays for many frames; the insertion reports true only the first time, so it
            // adds one and no more.
            if (root->Get<Coin>()) coins += seenCoins.insert(root).second;
        }
    }
    if (c.coins) {
        EXPECT_EQ(zombies, 0u);
        // Twenty attempts, a quarter of them a coin.
        EXPECT_GE(coins, 1u);
        EXPECT_LE(coins, 12u);
    } else {
        // Nearly all of the twenty attempts should succeed with the field kept empty; fifteen
        // leaves room for a few that do not.
        EXPECT_GE(zombies, 15u);
        EXPECT_EQ(coins, 0u);
    }
}

// In the last row no zombie is born, so its animation speed is not compared with anything.
INSTANTIATE_TEST_SUITE_P(Upgrades, TimepauseSpawnTest,
                         ::testing::Values(TimepauseSpawn{false, false, 0.25f}, TimepauseSpawn{false, true, 0},
                                           TimepauseSpawn{true, false, 0}));

}  // namespace
}  // namespace hd
