// Death: the credit, the best time, the reports in their order, and the death screen.
#include <gtest/gtest.h>

#include "content/ContentLibrary.h"
#include "enemies/Zombie.h"
#include "platform/physics/Collider.h"
#include "platform/render/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "profile/SaveAndLoad.h"
#include "run/DeathScreenText.h"
#include "run/PlayerMovementNew.h"
#include "support/TestWorld.h"

namespace hd {
namespace {

// Checks what a death does to the profile, the recorded events and the death screen, first as bare
// text formatting and then through whole runs in a TestWorld. The parameterised test sets the
// survival time and coins by hand, calls Death and reads the events back. The two screen tests go
// further, through the one-second button delay, the free revive and what follows it. In the world
// tests the menu is started first, the profile is adjusted next, and the run starts last.
TEST(DeathScreenTextTest, FourFormats) {
    EXPECT_EQ(FirstDeathSurvivalText(75.36f, 1234.56f), "<b>You survived:</b> 75.4s\n<b>Best time:</b> 1,234.6s");
    EXPECT_EQ(FirstDeathCoinText(30, 130), "<b>Coins collected:</b> 30\n<b>Total coins:</b> 130");
    // The nearest float to 45.55 lies just below it, at about 45.5499992, so one decimal gives
    // 45.5 and not 45.6.
    EXPECT_EQ(SecondDeathSurvivalText(20.04f, 45.55f, 45.55f),
              "<b>You survived:</b> <color=#ff0000ff>(20.0)</color> 45.5s\n<b>Best time:</b> 45.5s");
    EXPECT_EQ(SecondDeathCoinText(30, 42, 142),
              "<b>Coins collected:</b> <color=#ff0000ff>(30)</color> 42\n<b>Total coins:</b> 142");
}

struct DeathCase {
    float survival, best;
    int coins;
    // Compared as an ordered list, so a report in the wrong order fails just like a missing one.
    std::vector<std::string> achievements;
    // Ten points a second with the fraction cut off: 59.75 s gives 597.5 and is reported as 597.
    int64_t score;
};

class DeathTest : public ::testing::TestWithParam<DeathCase> {};

TEST_P(DeathTest, ReportsInOrder) {
    const DeathCase& c = GetParam();
    TestWorld t;
    // Quarter-second frames keep the clock exact in single precision.
    t.world.GameClock().SetFixedStep(0.25);
    t.StartMenu();
    t.Profile().BestTime = c.best;
    PlayerMovementNew& run = t.StartRun();
    // The start is moved back instead of running the clock. The survival times are multiples of
    // 0.25, so the subtraction loses nothing and 59.75 stays just under 60.
    run.StartTime = static_cast<float>(Clock::Now()) - c.survival;
    run.Coins = c.coins;
    t.events.clear();
    run.Death();
    // Repeated on purpose: a second credit would leave 50 for the 25-coin case, and a second score
    // event would break the one-element list below.
    run.Death();
    EXPECT_EQ(t.Names("achievement", "id"), c.achievements);
    EXPECT_EQ(t.Names("score", "score"), std::vector<std::string>{std::to_string(c.score)});
    EXPECT_EQ(t.Count("death"), 1u) << "a second call in the same frame changes nothing";
    EXPECT_EQ(t.Profile().Money, c.coins);
    EXPECT_FLOAT_EQ(t.Profile().BestTime, std::max(c.best, c.survival));
}

// The first two cases sit on either side of the lowest thresholds: 59.75 s with 25 coins earns
// nothing, 60 s with 26 earns both. At 300 s against a best of 400 no survival achievement is
// expected, although 200 s earned three against a best of 0, while the score of 3000 is still
// reported.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeathTest,
    ::testing::Values(DeathCase{59.75f, 0, 25, {}, 597}, DeathCase{60, 0, 26, {"achievement_survivalist", "achievement_treasure_pile"}, 600},
                      DeathCase{200, 0, 101,
                                {"achievement_master_survivalist", "achievement_expert_survivalist", "achievement_survivalist",
                                 "achievement_treasure_pile", "achievement_treasure_chest", "achievement_treasure_vault"},
                                2000},
                      DeathCase{300, 400, 51, {"achievement_treasure_pile", "achievement_treasure_chest"}, 3000},
                      DeathCase{75.25f, 0, 0, {"achievement_survivalist"}, 752}),
    [](const auto& info) { return "Score" + std::to_string(info.param.score) + "Coins" + std::to_string(info.param.coins); });

TEST(DeathScreenTest, SecondDeathCreditsOnlyTheNewCoinsAndShowsTheFirstLifeInRed) {
    TestWorld t;
    t.StartMenu();
    t.Profile().Money = 100;
    PlayerMovementNew& run = t.StartRun();
    run.Coins = 30;
    run.Death();
    EXPECT_EQ(t.Profile().Money, 130);
    EXPECT_EQ(run.DeathCoinsText->Value(), "<b>Coins collected:</b> 30\n<b>Total coins:</b> 130");
    EXPECT_FALSE(run.FRbutton->Interactable) << "buttons wait a second";
    EXPECT_TRUE(run.DeathStats->ActiveSelf());
    t.RunFor(1.05);
    EXPECT_TRUE(run.FRbutton->Interactable);
    EXPECT_EQ(run.DeathButtonsTrans->LocalPosition(), (Vec3{0, 0, 0}));
    // A copy, because the revive changes the run's own list; a Ref tests false once its object is
    // gone.
    std::vector<Ref<Zombie>> before = run.ZombieList;
    ASSERT_FALSE(before.empty());
    t.Press("Canvas/DeathButtons/FreeRevive");
    EXPECT_FALSE(run.Dying);
    for (const Ref<Zombie>& z : before) EXPECT_FALSE(z) << "every zombie is removed by the revive";
    // Coins counts over both lives, so the second death adds only 42 - 30 = 12, taking the balance
    // from 130 to 142.
    run.Coins = 42;
    // Longer than the second the death panel stays up after a revive, so the second death starts
    // from a normal running state.
    t.RunFor(1.2);
    run.Death();
    EXPECT_EQ(t.Profile().Money, 142);
    EXPECT_EQ(run.DeathCoinsText->Value(),
              "<b>Coins collected:</b> <color=#ff0000ff>(30)</color> 42\n<b>Total coins:</b> 142");
    EXPECT_FALSE(run.FreeReviveButton->ActiveSelf()) << "no second revive";
    auto ids = t.Names("achievement", "id");
    // Both deaths are over the 25-coin limit, with 30 and 42, and the achievement is reported at
    // each of them.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "achievement_treasure_pile"), 2);
}

// A Phase use that ends inside an obstacle dies in the run's own frame, and the frame goes on to
// its zombie spawn: that zombie stands as still as those listed before it.
TEST(DeathScreenTest, DeathFreezesTheZombiesAndTheCharacterAndTheReviveRestoresTheCharacter) {
    TestWorld t;
    t.StartMenu();
    t.Profile().ActiveAbility = 1;
    PlayerMovementNew& run = t.StartRun();
    run.ObjectsList.clear();
    Input& input = t.world.GetInput();
    auto backKey = [&] {
        input.KeyDown(Key::Back);
        t.Frames(1);
        input.KeyUp(Key::Back);
    };
    run.AbilityPower = 10;
    input.KeyDown(Key::Space);
    t.Frames(2);
    ASSERT_TRUE(run.UsingAbility);
    // Paused for longer than the spawn interval, so a spawn is due in the first running frame.
    backKey();
    t.RunFor(0.5);
    // Placed while paused, so nothing moves the character off this spot before the run resumes.
    run.VarTransform->SetPosition({0, 0, 0});
    run.VarTransform->SetRotation(0);
    std::vector<Ref<Zombie>> listed = run.ZombieList;
    ASSERT_FALSE(listed.empty());
    // The listed zombies wait five units behind the character in a column, well clear of the wall,
    // which reaches only half a unit to either side of the origin.
    for (std::size_t i = 0; i < listed.size(); ++i)
        listed[i]->VarTransform->SetPosition({-5, 0.5f * static_cast<float>(i), 0});
    SceneObject& wall = t.world.Create("Wall");
    wall.Layer = Layers::Obstacle;
    wall.Add<Collider>().Shapes = {ColliderShape::Box({0, 0}, {1, 2})};
    // Released during the pause: the suspended use then ends at the next ability step, with the
    // character inside the wall.
    input.KeyUp(Key::Space);
    backKey();
    ASSERT_FALSE(run.Paused);
    t.Frames(1);
    ASSERT_TRUE(run.Dying) << "Phase ended inside the wall";
    ASSERT_EQ(run.ZombieList.size(), listed.size() + 1) << "the dying frame spawned";
    EXPECT_EQ(run.OwnAnim->Speed, 0);
    std::vector<Vec3> at;
    // Taken right after the death and including the newly spawned zombie, so index i below
    // compares each zombie with its own position.
    for (const Ref<Zombie>& z : run.ZombieList) at.push_back(z->VarTransform->Position());
    t.RunFor(1.05);
    for (std::size_t i = 0; i < at.size(); ++i) {
        const Ref<Zombie>& z = run.ZombieList[i];
        EXPECT_FALSE(z->Enabled()) << i;
        EXPECT_EQ(z->OwnAnim->Speed, 0) << i;
        EXPECT_EQ(z->VarTransform->Position(), at[i]) << i;
    }
    std::vector<Ref<Zombie>> frozen = run.ZombieList;
    // With the wall gone, the revive takes place in the open.
    t.world.Destroy(wall);
    t.Press("Canvas/DeathButtons/FreeRevive");
    ASSERT_FALSE(run.Dying);
    EXPECT_EQ(run.OwnAnim->Speed, 1);
    for (const Ref<Zombie>& z : frozen) EXPECT_FALSE(z) << "the revive removes them";
    t.RunFor(0.5);
    ASSERT_FALSE(run.ZombieList.empty());
    for (const Ref<Zombie>& z : run.ZombieList) {
        EXPECT_TRUE(z->Enabled());
        EXPECT_EQ(z->OwnAnim->Speed, 1) << "new zombies walk again";
    }
}

}  // namespace
}  // namespace hd
