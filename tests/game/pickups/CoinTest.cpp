// Coins: value by run time, pickup and removal at their bounds, the charge, the Magnet's bonus
// and pull, the gleam's timing, and the floating pickup text.
#include <gtest/gtest.h>

#include <cmath>

#include "game/run/QuietRun.h"
#include "pickups/Coin.h"
#include "pickups/CoinPickupText.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/Renderer.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace hd {
namespace {

// A power of two: the clock, the run time and the steps below stay exact.
constexpr double Step = 1.0 / 64;

// The coin is a fresh clone of the run's own template at z 0. The reference is good only while
// that coin lives, so a test whose coin may be picked up or removed during a frame holds a Ref
// instead.
Coin& PlaceCoin(QuietRun& q, Vec2 at) {
    return *q.t.world.Clone(*q.run->CoinObject, {at.x, at.y, 0}, 0).Get<Coin>();
}

// Pickup texts hang under the canvas.
std::vector<CoinPickupText*> PickupTexts(QuietRun& q) {
    std::vector<CoinPickupText*> texts;
    // Only direct children of the canvas are looked at, in child order. A text that hung anywhere
    // else would be missed here, which is why the pickup test also checks the root.
    for (Transform* child : q.run->CanvasTrans->Children()) {
        if (auto* text = child->Object().Get<CoinPickupText>()) texts.push_back(text);
    }
    return texts;
}

// Makes the next frame's run time `seconds`; coins are valued in their first frame.
void RunTimeNextFrame(QuietRun& q, float seconds) {
    // The next frame moves the clock on by Step, so that step is added before subtracting. With
    // the clock at 1 and 60 seconds wanted, the start becomes 1.015625 - 60, and the frame at
    // 1.015625 reads exactly 60. Call it right before that frame, and only with a QuietRun made
    // with Step: each further frame adds another 1/64.
    q.run->StartTime = static_cast<float>(Clock::Now() + Step) - seconds;
}

TEST(CoinTest, ValueAndLookByRunTime) {
    struct Case {
        float runTime;
        int value;
        const char* look;
    };
    // 59.984375 and 119.984375 are one step of 1/64 short of 60 and 120, so each pair of cases
    // shows that the higher value begins at the bound itself.
    for (Case c : {Case{59.984375f, 1, "coin"}, Case{60, 2, "coin_silver"}, Case{119.984375f, 2, "coin_silver"},
                   Case{120, 3, "coin_gold"}}) {
        QuietRun q(0, {}, Step);
        RunTimeNextFrame(q, c.runTime);
        // Five units off is beyond pickup and short of removal, so the coin is still there to be
        // read after its frame.
        Coin& coin = PlaceCoin(q, {0, 5});
        q.t.Frames(1);
        // Checks the set-up first: a run time off by one step would make the value checks below
        // meaningless.
        ASSERT_EQ(q.run->SurvivalTime(), c.runTime);
        EXPECT_EQ(coin.Value, c.value) << c.runTime;
        EXPECT_EQ(coin.OwnSprite->Sprite->Name, c.look) << c.runTime;
    }
}

TEST(CoinTest, CollectedFromExactly028AndRemovedFromExactly11) {
    struct Case {
        float distance;
        bool collected, removed;
    };
    // Both bounds are inclusive: 0.28 collects and 11 removes, while a hair more than 0.28 or less
    // than 11 leaves the coin in place.
    for (Case c : {Case{0.28f, true, false}, Case{0.2801f, false, false}, Case{11, false, true}, Case{10.999f, false, false}}) {
        QuietRun q;
        // The Ref turns empty when the coin is destroyed, which happens both on pickup and on
        // removal. The coin count and the pickup text then tell the two apart.
        Ref<Coin> coin(PlaceCoin(q, {0, c.distance}));
        q.t.Frames(1);
        EXPECT_EQ(!coin, c.collected || c.removed) << c.distance;
        EXPECT_EQ(q.run->Coins, c.collected ? 1 : 0) << c.distance;
        EXPECT_TRUE(q.Live<CoinPickupText>().empty()) << "no pickup text at the root";
        std::vector<CoinPickupText*> texts = PickupTexts(q);
        ASSERT_EQ(texts.size(), c.collected ? 1u : 0u) << c.distance;
        for (CoinPickupText* text : texts) {
            EXPECT_EQ(text->OwnText->Value(), "+1");
            EXPECT_EQ(text->OwnTrans->AnchoredPosition(), (Vec2{0, 0}));
        }
        if (c.collected) {
            EXPECT_EQ(q.run->CoinText->Value(), "1");
        }
    }
}

// The "+N" starts above the character, clear of its sprite, and rises from there.
TEST(CoinTest, ThePickupTextRisesFromAboveTheCharacter) {
    QuietRun q;
    PlaceCoin(q, {0.1f, 0});
    q.t.Frames(1);
    std::vector<CoinPickupText*> texts = PickupTexts(q);
    ASSERT_EQ(texts.size(), 1u);
    const Camera& camera = *Camera::Main();
    Vec2 character = camera.WorldToScreen(q.run->VarTransform->Position());
    // Half the sprite's height in world units, turned into screen pixels so it can be compared
    // with the label's rectangle.
    float head = q.run->OwnSprite->Sprite->Size.y / 2 * camera.PixelsPerUnit();
    Rect label = texts[0]->OwnTrans->WorldRect();
    EXPECT_GE(label.y, character.y + head) << "the label's foot is above the character's head";
    // The coin lay 0.1 to the right, so this also shows that the text is centred on the character
    // and not on the coin.
    EXPECT_NEAR(label.Center().x, character.x, 1);
    // The face and the outline are separate texts with rectangles of their own, so the label's
    // position alone would not show that they are drawn with it.
    auto drawnAt = [](const Ref<Text>& part) { return part->Object().Get<RectTransform>()->WorldRect().Center(); };
    EXPECT_EQ(drawnAt(texts[0]->Face), label.Center()) << "its face with it";
    for (const Ref<Text>& ink : texts[0]->Outline)
        EXPECT_LT((drawnAt(ink) - label.Center()).Length(), 10) << "and its outline";
    float start = label.y;
    q.t.RunFor(0.2);
    EXPECT_GT(texts[0]->OwnTrans->WorldRect().y, start);
}

TEST(CoinTest, PickupChargesByOneUpToTenAndLeavesAFullBarAlone) {
    struct Case {
        float before, after;
    };
    // 9.5 goes to 10 and not to 10.5, as the charge is capped.
    for (Case c : {Case{3, 4}, Case{9.5f, 10}, Case{10, 10}}) {
        QuietRun q;
        q.run->AbilityPower = c.before;
        // A scale that no charge in these cases would give. If it is still there afterwards, the
        // pickup did not write to the bar.
        q.run->AbiltyBarTransform->SetLocalScale(Vec3{0.123f, 1, 1});
        PlaceCoin(q, {0.1f, 0});
        q.t.Frames(1);
        EXPECT_EQ(q.run->AbilityPower, c.after);
        // The bar shows power over ten: 4 gives 0.4 and 10 gives 1. Starting from a full 10, the
        // marker scale must survive.
        float bar = c.before >= 10 ? 0.123f : c.after / 10;
        EXPECT_EQ(q.run->AbiltyBarTransform->LocalScale().x, bar) << c.before;
    }
}

TEST(CoinTest, MagnetBonusAddsOneWithItsUpgradeWhileInUse) {
    struct Case {
        bool inUse, upgrade;
        int credited;
    };
    // A silver coin is worth 2. The bonus makes it 3 only with both the upgrade and a use under
    // way; either one alone leaves 2.
    for (Case c : {Case{true, true, 3}, Case{true, false, 2}, Case{false, true, 2}}) {
        QuietRun q(AbilityKind::Magnet, c.upgrade ? std::vector<int>{UpgradeSlot::MagnetCoinBonus} : std::vector<int>{},
                   Step);
        // The use gets a frame of its own before the coin is placed, so the coin's first frame
        // already finds the Magnet working.
        if (c.inUse) {
            q.run->AbilityPower = 10;
            q.Hold(true);
            q.t.Frames(1);
        }
        RunTimeNextFrame(q, 60);  // silver
        PlaceCoin(q, {0.1f, 0});
        q.t.Frames(1);
        EXPECT_EQ(q.run->Coins, c.credited);
        std::vector<CoinPickupText*> texts = PickupTexts(q);
        ASSERT_EQ(texts.size(), 1u);
        // The text shows the amount credited, bonus included, so the first case reads "+3" and not
        // the coin's own 2.
        EXPECT_EQ(texts[0]->OwnText->Value(), std::string(1, '+') += std::to_string(c.credited));
    }
}

TEST(CoinTest, MagnetPullsWithinFourOrEverywhereWithItsUpgrade) {
    struct Case {
        float distance;
        bool upgrade, inUse, pulled;
    };
    // The radius of 4 is inclusive. 10.5 is far outside it but still short of removal at 11, so
    // only the upgrade can move that coin. The last case has the upgrade and a near coin but no
    // use, and nothing moves.
    for (Case c : {Case{4, false, true, true}, Case{4.001f, false, true, false}, Case{10.5f, true, true, true},
                   Case{10.5f, false, true, false}, Case{2, true, false, false}}) {
        QuietRun q(AbilityKind::Magnet,
                   c.upgrade ? std::vector<int>{UpgradeSlot::MagnetAnyDistance} : std::vector<int>{}, Step);
        if (c.inUse) {
            q.run->AbilityPower = 10;
            q.Hold(true);
            q.t.Frames(1);
        }
        Vec2 direction{0, -1};  // along an axis, so the distance is exactly the one given
        Coin& coin = PlaceCoin(q, direction * c.distance);
        q.t.Frames(1);
        Vec3 p = coin.OwnTrans->Position();
        // The pull is 4 units a second, so one frame covers 4/64 = 0.0625 and a coin at 4 ends at
        // 3.9375.
        float expected = c.pulled ? c.distance - 4 * static_cast<float>(Step) : c.distance;
        EXPECT_NEAR(Distance2D(p, {0, 0, 0}), expected, 1e-5f) << c.distance;
        EXPECT_EQ(p.x, 0.0f) << "straight towards the character";
    }
}

// A drawn frame decides which coins are on screen.
class GleamTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(device.Open({.Headless = true, .Width = 480, .Height = 270}));
        q.t.world.AddSystem(&renderer);
    }
    // The world was given a pointer to the renderer, and members are destroyed in reverse order,
    // so the renderer goes before the world does. It has to be taken out here first.
    void TearDown() override { q.t.world.RemoveSystem(&renderer); }

    QuietRun q{0, {}, Step};
    RenderDevice device;
    Renderer renderer{device};
};

TEST_F(GleamTest, OnlyOnScreenRollingEverySecondAndFiveSecondsAfterAGleam) {
    Coin& seen = PlaceCoin(q, {1, 1});
    Coin& hidden = PlaceCoin(q, {0, 6});  // within range, outside the view
    std::vector<double> starts;
    bool wasOn = false, hiddenGleamed = false;
    // 64 steps a second for 60 seconds of game time, long enough for several gleams.
    for (int frame = 0; frame < 64 * 60; ++frame) {
        q.t.Frames(1);
        bool on = seen.GleamObject->ActiveSelf();
        // Only the frame in which the gleam turns on counts as a start, not each frame it stays
        // on.
        if (on && !wasOn) starts.push_back(Clock::Now());
        wasOn = on;
        hiddenGleamed |= hidden.GleamObject->ActiveSelf();
    }
    EXPECT_FALSE(hiddenGleamed);
    ASSERT_GE(starts.size(), 3u);
    // A roll waits until the clock is past its time: one frame more than the wait itself.
    for (std::size_t i = 1; i < starts.size(); ++i) {
        // Solves the gap for the number of failed rolls. Two failures give 5.015625 + 2 * 1.015625
        // = 7.046875 seconds, which comes out as 2. A fraction or a negative number would mean a
        // roll at the wrong time.
        double failedRolls = (starts[i] - starts[i - 1] - (5 + Step)) / (1 + Step);
        EXPECT_GE(failedRolls, -1e-6) << i;
        EXPECT_NEAR(failedRolls, std::round(failedRolls), 1e-6) << i;
    }
}

TEST(CoinPickupTextTest, RisesAndGoesInTheFrameItsAlphaReachesTheBound) {
    // The alpha lost in one frame: 2 a second over 1/64 of a second, or 0.03125.
    const float fade = 2 * static_cast<float>(Step);
    struct Case {
        float alpha;
        bool gone;
    };
    // After the frame's fade these leave an alpha of about 0, 0.000005 and 0.00002. The first two
    // count as faded out and the third does not, so the bound lies between the last two.
    for (Case c : {Case{fade, true}, Case{fade + 0.000005f, true}, Case{fade + 0.00002f, false}}) {
        QuietRun q(0, {}, Step);
        PlaceCoin(q, {0.1f, 0});
        q.t.Frames(1);
        std::vector<CoinPickupText*> texts = PickupTexts(q);
        ASSERT_EQ(texts.size(), 1u);
        CoinPickupText* text = texts[0];
        Color colour = text->OwnText->Colour;
        text->OwnText->SetColour({colour.r, colour.g, colour.b, c.alpha});
        // Tells whether the text outlived the frame. The plain pointer may be used afterwards only
        // while this Ref is set.
        Ref<SceneObject> object(text->Object());
        float y = text->OwnTrans->AnchoredPosition().y;
        q.t.Frames(1);
        EXPECT_EQ(!object, c.gone) << c.alpha;
        if (object) {
            // It rises 200 a second, so 3.125 in this one frame.
            EXPECT_EQ(text->OwnTrans->AnchoredPosition().y, y + 200 * static_cast<float>(Step));
            EXPECT_NEAR(text->OwnText->Colour.a, c.alpha - fade, 1e-9f);
            EXPECT_EQ(text->OwnText->Colour.r, colour.r);
        }
    }
}

}  // namespace
}  // namespace hd
