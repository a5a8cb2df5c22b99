// The Shield bubble's reach and growth, the hit sprites it leaves, their chaining and shrinking.
#include <gtest/gtest.h>

#include "enemies/Shield.h"
#include "enemies/ShieldZomSprite.h"
#include "game/run/QuietRun.h"
#include "platform/render/Animator.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/UiBuild.h"

namespace hd {
namespace {

// Drives the Shield ability through whole frames of a quiet run and checks the bubble, the zombies
// it strikes and the hit sprites left in their place. Tests fill the charge and hold the button
// through StartShield, then read the live bubble's scale, from which its reach follows. The last
// two tests clone hit sprites directly, so chaining and shrinking are seen without a bubble.
float ScaleOf(const Transform& t) { return t.LocalScale().x; }

// Call only while a bubble is alive: a failed count does not stop the helper from taking the first
// one.
Shield& Bubble(QuietRun& q) {
    std::vector<Shield*> bubbles = q.Live<Shield>();
    EXPECT_EQ(bubbles.size(), 1u);
    return *bubbles.front();
}

// One frame is enough for the held button to start the use and create the bubble.
void StartShield(QuietRun& q) {
    q.run->AbilityPower = 10;
    q.Hold(true);
    q.t.Frames(1);
}

TEST(ShieldTest, DestroysZombiesAtExactlyItsReachAndNotFarther) {
    for (float factor : {1.0f, 1.001f}) {
        QuietRun q(AbilityKind::Shield);
        Zombie& z = q.AddZombie({0, 5});
        // The reference turns empty when the zombie is destroyed, which is how the strike is seen
        // below.
        Ref<Zombie> zombie(z);
        StartShield(q);
        // At 20 per second a limit of 5 is reached within 0.25 seconds, so the reach no longer
        // changes when the zombie is put on its edge.
        q.t.RunFor(0.4);  // full grown
        // A scale just above 5 gives a reach of about 0.45.
        float reach = 0.09f * ScaleOf(*Bubble(q).OwnTrans);
        z.VarTransform->SetPosition({reach * factor, 0, 0});
        q.t.Frames(1);
        bool struck = factor == 1.0f;
        EXPECT_EQ(!zombie, struck) << factor;
        EXPECT_EQ(q.run->ZombieList.empty(), struck);
        EXPECT_EQ(q.Live<ShieldZomSprite>().size(), struck ? 1u : 0u);
    }
}

TEST(ShieldTest, TwoInReachGoInTheSameFrameInListOrderEachLeavingItsLastSprite) {
    QuietRun q(AbilityKind::Shield);
    std::vector<Zombie*> z = q.AddZombies({{0, 3}, {0, 4}, {0, 2}});
    StartShield(q);
    q.t.RunFor(0.4);
    const char* sprites[] = {"zombie_03_walk_1", "zombie_05_walk_2"};
    float rotations[] = {30, -60};
    Vec3 at[] = {{0.2f, 0.1f, 0}, {-0.3f, -0.2f, 0}};
    // With the animator off and no turning, the sprite and rotation set here are still there when
    // the bubble strikes. Both zombies lie about 0.22 and 0.36 from the origin, inside the grown
    // reach.
    for (int i = 0; i < 2; ++i) {
        z[i]->OwnAnim->SetEnabled(false);
        z[i]->OwnSprite->SetSprite(SpriteNamed(sprites[i]));
        z[i]->TurnSpeed = 0;
        z[i]->VarTransform->SetRotation(rotations[i]);
        z[i]->VarTransform->SetPosition(at[i]);
    }
    q.t.Frames(1);
    ASSERT_EQ(q.run->ZombieList.size(), 1u);
    // The third zombie was left outside the reach, so it alone stays listed.
    EXPECT_TRUE(q.run->ZombieList[0].Is(z[2]));
    std::vector<ShieldZomSprite*> hits = q.Live<ShieldZomSprite>();
    ASSERT_EQ(hits.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(hits[i]->OwnSprite->Sprite, SpriteNamed(sprites[i])) << i;
        EXPECT_EQ(hits[i]->OwnTrans->Position(), at[i]) << i;
        EXPECT_FLOAT_EQ(hits[i]->OwnTrans->Rotation(), rotations[i]) << i;
    }
}

TEST(ShieldTest, GrowsAtItsRateUntilPastItsLimit) {
    struct Case {
        bool bigger;
        float rate, limit;
    };
    for (Case c : {Case{false, 20, 5}, Case{true, 30, 7.5f}}) {
        QuietRun q(AbilityKind::Shield, c.bigger ? std::vector<int>{UpgradeSlot::ShieldBigger} : std::vector<int>{});
        StartShield(q);
        // The bubble still has its template's scale after the frame that created it; growth is
        // counted from the next one.
        float scale = ScaleOf(q.run->ShieldSprite->Root().Trans());
        float step = c.rate * Clock::FrameTime();
        for (int frame = 0; frame < 40; ++frame) {
            q.t.Frames(1);
            float now = ScaleOf(*Bubble(q).OwnTrans);
            // The limit is tested before the step, so the last step overshoots it. At 60 frames a
            // second the plain bubble grows by 1/3 and ends above 5 but no higher than about 5.33.
            float expected = scale > c.limit ? scale : scale + step;
            EXPECT_NEAR(now, expected, 1e-4f) << "frame " << frame << ", limit " << c.limit;
            // Carrying on from the measured scale keeps rounding errors from adding up over the 40
            // frames.
            scale = now;
        }
        EXPECT_GT(scale, c.limit);
        EXPECT_LE(scale, c.limit + step + 1e-4f);
    }
}

TEST(ShieldTest, EndingTheUseDestroysTheBubbleMidGrowthAndLeavesTheHitSprites) {
    QuietRun q(AbilityKind::Shield);
    // Close enough for a bubble that has barely grown: a reach of 0.02 needs a scale of only about
    // 0.22.
    q.AddZombie({0.02f, 0});
    StartShield(q);
    q.t.Frames(1);
    Ref<Shield> bubble(Bubble(q));
    ASSERT_LT(ScaleOf(*bubble->OwnTrans), 1.0f) << "still growing";
    ASSERT_EQ(q.Live<ShieldZomSprite>().size(), 1u);
    q.Hold(false);
    q.t.Frames(1);
    EXPECT_FALSE(bubble);
    ASSERT_EQ(q.Live<ShieldZomSprite>().size(), 1u);
    float before = ScaleOf(*q.Live<ShieldZomSprite>()[0]->OwnTrans);
    q.t.Frames(1);
    // The bubble is already gone, so this shrinking cannot depend on it.
    EXPECT_LT(ScaleOf(*q.Live<ShieldZomSprite>()[0]->OwnTrans), before) << "it shrinks on its own";
}

TEST(ShieldTest, HitSpritesStrikeWithinTheirShrunkReachOnlyWithTheChainUpgrade) {
    struct Case {
        bool chain;
        float distance;
        bool struck;
    };
    // From scale 1 the first frame shrinks to 1 - 2.5 / 60, a reach of about 0.815.
    for (Case c : {Case{true, 0.8f, true}, Case{true, 0.83f, false}, Case{false, 0.8f, false}}) {
        QuietRun q(AbilityKind::Shield, c.chain ? std::vector<int>{UpgradeSlot::ShieldChain} : std::vector<int>{});
        // The hit sprite goes to x = 3, so the zombie's distance from it is c.distance. The values
        // 0.8 and 0.83 lie on either side of the shrunk reach.
        Ref<Zombie> zombie(q.AddZombie({3 + c.distance, 0}));
        const Template& hit = *q.run->ShieldSprite->Get<Shield>()->ShieldHitSprite;
        q.t.world.Clone(hit, {3, 0, 0}, 0);
        q.t.Frames(1);
        EXPECT_EQ(!zombie, c.struck) << c.chain << " " << c.distance;
        std::vector<ShieldZomSprite*> hits = q.Live<ShieldZomSprite>();
        // A chained strike leaves a second hit sprite where the zombie was, next to the one cloned
        // here.
        ASSERT_EQ(hits.size(), c.struck ? 2u : 1u);
        EXPECT_EQ(hits[0]->OwnTrans->Position(), (Vec3{3, 0, 0})) << "a hit sprite stays put";
        EXPECT_NEAR(ScaleOf(*hits[0]->OwnTrans), ScaleOf(hit.Root().Trans()) - 2.5f * Clock::FrameTime(), 1e-6f);
        if (c.struck) {
            EXPECT_NEAR(hits[1]->OwnTrans->Position().x, 3 + c.distance, 1e-5f);
        }
    }
}

TEST(ShieldTest, HitSpriteGoesInTheFrameItsScaleReachesZero) {
    // 2.5 / 64 is exact, so the shrink lands on 0 itself.
    const float step = 2.5f / 64;
    // Starting at one step the scale becomes 0 and the sprite goes; starting at two it keeps
    // exactly one step and stays.
    for (float start : {step, 2 * step}) {
        QuietRun q(AbilityKind::Shield);
        // The clock must tick in 1/64 seconds too, or the shrink per frame would not equal step.
        q.t.world.GameClock().SetFixedStep(1.0 / 64);
        SceneObject& hit = q.t.world.Clone(*q.run->ShieldSprite->Get<Shield>()->ShieldHitSprite, {3, 0, 0}, 0);
        hit.Trans().SetLocalScale(start);
        Ref<SceneObject> ref(hit);
        q.t.Frames(1);
        EXPECT_EQ(!ref, start == step) << start;
        if (ref) {
            EXPECT_EQ(ScaleOf(ref->Trans()), step);
        }
    }
}

}  // namespace
}  // namespace hd
