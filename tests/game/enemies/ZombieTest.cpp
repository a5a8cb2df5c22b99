// Zombies: contact and removal at their bounds, the protections of the abilities, the overlap
// removal, and the set-up (skin, coin drop, speeds by run time, Timepause at birth, facing).
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "game/run/QuietRun.h"
#include "pickups/Coin.h"
#include "platform/render/Animator.h"

namespace hd {
namespace {

// Not a real ability: the contact test equips Sprint for it but never calls Hold, so the zombie
// meets a character with no ability in use.
constexpr int NoAbility = -1;

struct ContactCase {
    const char* name;
    int ability;  // in use while the zombie touches, or NoAbility
    std::vector<int> upgrades;
    float distance;
    bool endsRun;
};

class ContactTest : public ::testing::TestWithParam<ContactCase> {};

TEST_P(ContactTest, EndsTheRunOrNot) {
    const ContactCase& c = GetParam();
    QuietRun q(c.ability == NoAbility ? AbilityKind::Sprint : c.ability, c.upgrades);
    q.AddZombie({c.distance, 0});
    if (c.ability != NoAbility) {
        q.run->AbilityPower = 10;
        q.Hold(true);
    }
    q.t.Frames(1);
    EXPECT_EQ(q.run->Dying, c.endsRun);
    // The list keeps its one zombie in each case: a contact may end the run, but it does not take
    // the zombie out.
    EXPECT_EQ(q.run->ZombieList.size(), 1u);
}

// The contact limit is inclusive: 0.3 ends the run and 0.3001 does not. With SprintCloseCall the
// limit falls somewhere from 0.1 up to below 0.15, and the same 0.15 without the upgrade ends the
// run. Timepause with its freeze upgrade still gives no protection.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContactTest,
    ::testing::Values(
        ContactCase{"AtExactly03", NoAbility, {}, 0.3f, true},
        ContactCase{"JustOutside03", NoAbility, {}, 0.3001f, false},
        ContactCase{"SprintSlot2At015", AbilityKind::Sprint, {UpgradeSlot::SprintCloseCall}, 0.15f, false},
        ContactCase{"SprintSlot2At01", AbilityKind::Sprint, {UpgradeSlot::SprintCloseCall}, 0.1f, true},
        ContactCase{"SprintWithoutSlot2At015", AbilityKind::Sprint, {}, 0.15f, true},
        ContactCase{"ShieldAt005", AbilityKind::Shield, {}, 0.05f, false},
        ContactCase{"PhaseSlot3", AbilityKind::Phase, {UpgradeSlot::PhaseContactDrains}, 0.2f, false},
        ContactCase{"PhaseWithoutSlot3", AbilityKind::Phase, {}, 0.2f, true},
        ContactCase{"TimepauseSlot8Frozen", AbilityKind::Timepause, {UpgradeSlot::TimepauseFreeze}, 0.2f, true},
        ContactCase{"Magnet", AbilityKind::Magnet, {}, 0.2f, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ZombieTest, RemovedFromElevenOn) {
    for (float d : {11.0f, 10.999f}) {
        QuietRun q;
        // The Ref turns empty when its scene object is destroyed, so the list and the object are
        // checked apart: a zombie dropped from the list but left in the scene would fail.
        Ref<Zombie> z(&q.AddZombie({0, -d}));
        q.t.Frames(1);
        bool gone = d >= 11;
        EXPECT_EQ(q.run->ZombieList.empty(), gone) << d;
        EXPECT_EQ(!z, gone) << "the scene object goes in the same frame, at " << d;
    }
}

TEST(ZombieTest, PhaseContactsDrainPerZombieNeverBelowZeroAndEndTheRunOncePhaseEnds) {
    for (bool drainUpgrade : {false, true}) {
        std::vector<int> upgrades{UpgradeSlot::PhaseContactDrains};
        if (drainUpgrade) upgrades.push_back(UpgradeSlot::PhaseDrain);
        QuietRun q(AbilityKind::Phase, upgrades);
        float modifier = drainUpgrade ? 0.7f : 1.0f;
        // At 0.2 and 0.25 from the origin both zombies are inside the 0.3 contact limit, and they
        // are about 0.32 from each other. The expected drain of three shares, 7.5 a second or 5.25
        // with the drain upgrade, holds only while the overlap removal leaves both alone.
        q.AddZombies({{0.2f, 0}, {0, 0.25f}});
        q.run->AbilityPower = 10;
        q.Hold(true);
        q.t.Frames(1);
        float dt = Clock::FrameTime();
        // Phase's own drain plus one for each touching zombie.
        EXPECT_NEAR(q.run->AbilityPower, 10 - 3 * 2.5f * modifier * dt, 1e-4f) << modifier;
        EXPECT_FALSE(q.run->Dying);

        // This must be less than one frame drains, or the bar would not empty: at 5.25 a second
        // 0.05 lasts about 0.0095 s, so the frame time has to be longer than that.
        q.run->AbilityPower = 0.05f;
        q.t.Frames(1);
        EXPECT_EQ(q.run->AbilityPower, 0.0f) << "never below 0";
        EXPECT_EQ(q.run->AbiltyBarTransform->LocalScale().x, 0.0f);
        EXPECT_FALSE(q.run->Dying) << "the use still holds in the frame that empties the bar";
        q.t.Frames(1);
        EXPECT_TRUE(q.run->Dying) << "Phase has ended, so the contact ends the run";
    }
}

TEST(ZombieTest, OnlyTheFirstOfTwoOverlappingZombiesGoes) {
    QuietRun q;
    // The first two are 0.05 apart and the third is 2 away from them. After the removal the rest
    // keep their order and move up one place, which the index checks below rely on.
    std::vector<Zombie*> z = q.AddZombies({{5, 0}, {5.05f, 0}, {5, 2}});
    Ref<Zombie> first(z[0]), second(z[1]), alone(z[2]);
    q.t.Frames(1);
    EXPECT_FALSE(first);
    ASSERT_EQ(q.run->ZombieList.size(), 2u);
    EXPECT_TRUE(q.run->ZombieList[0].Is(z[1])) << "the second no longer finds the first in the list";
    EXPECT_TRUE(q.run->ZombieList[1].Is(z[2])) << "a zombie never overlaps itself";
}

// Speeds before the spread, at a run time; the spread puts them between 0.75 and 1.5 times.
struct GrowthCase {
    float runTime;
    float move, turn;
    int timepause;  // 0 not in use, 1 in use (a quarter of the speeds), 2 in use with slot 8
};

class GrowthTest : public ::testing::TestWithParam<GrowthCase> {};

TEST_P(GrowthTest, SpeedsGrowWithRunTimeUpToTheirLimitsThenSpread) {
    const GrowthCase& c = GetParam();
    QuietRun q(AbilityKind::Timepause,
               c.timepause == 2 ? std::vector<int>{UpgradeSlot::TimepauseFreeze} : std::vector<int>{});
    // Timepause has to be in use before the crowd is made, because the slowing is applied when a
    // zombie is set up. The ability is equipped in case 0 as well, just not used.
    if (c.timepause) {
        q.run->AbilityPower = 10;
        q.Hold(true);
        q.t.Frames(1);
        ASSERT_TRUE(q.run->UsingAbility);
    }
    // The set-up runs in the next frame.
    q.run->StartTime = static_cast<float>(Clock::Now() + Clock::FrameTime()) - c.runTime;
    // In use with slot 8 expects the full speeds, the same as not in use. For case 1 at 600 s the
    // base is 1.5 x 0.25 = 0.375, so the spread gives movement speeds from about 0.28 to 0.56.
    float factor = c.timepause == 1 ? 0.25f : 1.0f;
    float lowMove = 9, highMove = 0, lowTurn = 9, highTurn = 0;
    for (Zombie* z : q.Crowd(150)) {
        float m = z->MovementSpeed / (c.move * factor), r = z->TurnSpeed / (c.turn * factor);
        lowMove = std::min(lowMove, m), highMove = std::max(highMove, m);
        lowTurn = std::min(lowTurn, r), highTurn = std::max(highTurn, r);
    }
    // Checked from both sides: no speed may leave the range, and among 150 zombies the extremes
    // must come within about 0.03 of its ends, so a spread that is too narrow fails as well.
    for (float low : {lowMove, lowTurn}) EXPECT_TRUE(low >= 0.7499f && low < 0.78f) << low;
    for (float high : {highMove, highTurn}) EXPECT_TRUE(high <= 1.5001f && high > 1.47f) << high;
}

INSTANTIATE_TEST_SUITE_P(Cases, GrowthTest,
                         ::testing::Values(GrowthCase{0, 0.5f, 1, 0}, GrowthCase{60, 1.0f, 1.75f, 0},
                                           GrowthCase{120, 1.5f, 2.5f, 0}, GrowthCase{600, 1.5f, 2.5f, 0},
                                           GrowthCase{600, 1.5f, 2.5f, 1}, GrowthCase{600, 1.5f, 2.5f, 2}));

TEST(ZombieTest, FirstFacingPointsAtTheCharacter) {
    QuietRun q;
    for (Vec2 at : {Vec2{3, 4}, Vec2{-2, 0.5f}, Vec2{0, -5}}) {
        Zombie* z = q.t.world.Clone(*q.run->ZombieVar, {at.x, at.y, 0}, 0).Get<Zombie>();
        q.run->ZombieList.emplace_back(z);
        q.t.Frames(1);
        float bearing = std::atan2(-at.y, -at.x) * RadToDeg;
        // The remainder folds the difference into -180 to 180, so whole turns do not count. From
        // (3, 4) the bearing is about -126.9 degrees, and a rotation stored as 233.1 matches it.
        EXPECT_NEAR(std::remainder(z->VarTransform->Rotation() - bearing, 360.0f), 0, 1e-3f) << at.x << "," << at.y;
    }
}

TEST(ZombieTest, DropsACoinInFourOnlyWhileTheCharacterWalks) {
    for (bool walking : {false, true}) {
        QuietRun q;
        q.run->Walking = walking;
        q.Crowd(120);
        std::vector<Coin*> coins = q.Live<Coin>();
        if (!walking) {
            EXPECT_TRUE(coins.empty());
            continue;
        }
        // A quarter of 120 is 30. With independent draws the standard deviation is about 4.7, so
        // the accepted 16 to 44 reaches about three of them to either side and a fair run seldom
        // fails.
        EXPECT_GT(coins.size(), 15u);
        EXPECT_LT(coins.size(), 45u);
        for (Coin* coin : coins) {
            Vec3 p = coin->OwnTrans->Position();
            bool atAParkingSpot = false;
            for (std::size_t i = 0; i < 120; ++i) atAParkingSpot |= Distance2D(p, QuietRun::Parking(i)) < 1e-5f;
            EXPECT_TRUE(atAParkingSpot) << "dropped where the zombie was set up";
            EXPECT_LE(std::fabs(coin->OwnTrans->Rotation()), 45.0f);
        }
    }
}

TEST(ZombieTest, SkinIsPickedFromTheActiveSkinsOrLeftAsAuthored) {
    struct Case {
        std::vector<int> active;
        std::set<std::string> states;
    };
    // Skin i plays the animation of skin 17 - i here, so a pick that skips the list shows.
    for (const Case& c : {Case{{3, 7}, {"Zombie Skin 14", "Zombie Skin 10"}}, Case{{}, {"Zombie Skin 0"}}}) {
        QuietRun q;
        for (int i = 0; i < 18; ++i) q.run->ZombieAnimations[static_cast<std::size_t>(i)] = "Zombie Skin " + std::to_string(17 - i);
        q.run->ActiveZombieSkins = c.active;
        // A set drops repeats, so the check needs both active skins to turn up among the 40
        // zombies and no other. Skins 3 and 7 show as 14 and 10 through the reversed names.
        std::set<std::string> states;
        for (Zombie* z : q.Crowd(40)) states.insert(z->OwnAnim->State());
        EXPECT_EQ(states, c.states);
    }
}

struct ProbeCase {
    const char* name;
    bool ahead, left, right;  // obstacles next to the zombie on its own +x, +y and -y sides
    Vec2 step;                // world direction of the step taken, or none
};

class ProbeTest : public ::testing::TestWithParam<ProbeCase> {};

// A zombie at (5, 0) facing the character at the origin: its own +x is world -x, its +y world -y.
TEST_P(ProbeTest, StepsAheadThenLeftThenRightOrOnlyTurns) {
    const ProbeCase& c = GetParam();
    QuietRun q;
    Zombie& z = q.AddZombie({5, 0});
    // Each obstacle lies 0.1 from the zombie, inside the probes' reach of 10 x the frame time.
    if (c.ahead) q.Wall({4.65f, 0}, {0.5f, 0.6f});
    if (c.left) q.Wall({5, -0.35f}, {0.6f, 0.5f});
    if (c.right) q.Wall({5, 0.35f}, {0.6f, 0.5f});
    // Fixed speeds replace the random spread, so one step is exactly one frame time long.
    z.MovementSpeed = 1;
    z.TurnSpeed = 1;
    bool blocked = c.step == Vec2{0, 0};
    // Turned a little off the bearing when the turn is what shows.
    z.VarTransform->SetRotation(blocked ? 175.0f : 180.0f);
    q.t.Frames(1);
    float dt = Clock::FrameTime();
    Vec3 at = z.VarTransform->Position();
    EXPECT_NEAR(at.x, 5 + c.step.x * dt, 1e-5f);
    EXPECT_NEAR(at.y, c.step.y * dt, 1e-5f);
    if (blocked) {
        EXPECT_GT(z.VarTransform->Rotation(), 175.0f) << "it still turns towards the character";
    }
}

// Side walls alone change nothing, as the way ahead comes first. With that blocked the zombie
// steps to its left, world -y, and with the left blocked too to its right, world +y. With all
// three blocked it stays in place and turns.
INSTANTIATE_TEST_SUITE_P(Obstacles, ProbeTest,
                         ::testing::Values(ProbeCase{"Open", false, false, false, {-1, 0}},
                                           ProbeCase{"SidesOnly", false, true, true, {-1, 0}},
                                           ProbeCase{"Ahead", true, false, false, {0, -1}},
                                           ProbeCase{"AheadAndLeft", true, true, false, {0, 1}},
                                           ProbeCase{"AllThree", true, true, true, {0, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hd
