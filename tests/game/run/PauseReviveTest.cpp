// Pausing, resuming, the free revive and leaving a run: what is credited and saved, what the
// back key and the corner pause do in each state, and an ability use held over a pause.
#include <gtest/gtest.h>

#include <cstdio>
#include <utility>

#include "enemies/Zombie.h"
#include "game/run/QuietRun.h"
#include "platform/render/Animator.h"
#include "platform/storage/FileStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/NumberFormat.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/UiTestKit.h"
#include "profile/PlayerSaveFormat.h"
#include "profile/SaveAndLoad.h"
#include "run/PlayerMovementNew.h"
#include "support/TestWorld.h"

namespace hd {
namespace {

class PauseReviveTest : public ::testing::Test {
protected:
    void Start(int money = 100, int ability = 0) {
        t.StartMenu();
        t.Profile().Money = money;
        t.Profile().ActiveAbility = ability;
        run = &t.StartRun();
        // No obstacles; zombies still spawn ahead, too far away to arrive within these tests.
        run->ObjectsList.clear();
    }
    void BackKey() {
        t.world.GetInput().KeyDown(Key::Back);
        t.Frames(1);
        t.world.GetInput().KeyUp(Key::Back);
    }
    // The first death with `coins`, then the free revive once its button is up.
    void DieAndRevive(int coins) {
        run->Coins = coins;
        run->Death();
        t.RunFor(1.05);
        t.Press("Canvas/DeathButtons/FreeRevive");
    }
    std::optional<PlayerSave> SavedFile() {
        auto bytes = ReadFileLimited(t.Profile().SavePath(), 1 << 20, nullptr);
        return bytes ? ReadPlayerSaveFile(*bytes) : std::nullopt;
    }
    bool PanelShowing() { return run->DeathButtons->ActiveSelf() && run->DeathButtonsTrans->LocalPosition() == Vec3{0, 0, 0}; }

    TestWorld t;
    PlayerMovementNew* run = nullptr;
};

struct LeaveCase {
    bool revived;
    const char* button;
    int scene;
    int balanceBeforeLeaving, balanceAfter;
};

void PrintTo(const LeaveCase& c, std::ostream* os) { *os << c.button << (c.revived ? " after a revive" : ""); }

class LeaveFromPauseTest : public PauseReviveTest, public ::testing::WithParamInterface<LeaveCase> {};

// 40 coins in all; a revive after 25 means the first death credited those already.
TEST_P(LeaveFromPauseTest, CreditsTheCoinsNotYetCreditedAndSavesOnce) {
    const LeaveCase& c = GetParam();
    Start(100);
    if (c.revived) {
        DieAndRevive(25);
        t.RunFor(1.1);
    }
    std::size_t scores = t.Count("score");
    run->Coins = 40;
    BackKey();
    ASSERT_TRUE(run->Paused);
    EXPECT_EQ(t.Profile().Money, c.balanceBeforeLeaving);
    t.Press(std::string("Canvas/DeathButtons/") + c.button);
    EXPECT_EQ(t.world.SceneIndex(), c.scene);
    EXPECT_EQ(t.Profile().Money, c.balanceAfter);
    EXPECT_EQ(t.Count("save"), 1u);
    ASSERT_TRUE(SavedFile());
    EXPECT_EQ(SavedFile()->PlayerMoney, c.balanceAfter);
    EXPECT_EQ(t.Count("score"), scores) << "leaving a pause reports nothing";
}

INSTANTIATE_TEST_SUITE_P(Runs, LeaveFromPauseTest,
                         ::testing::Values(LeaveCase{true, "Menu", 0, 125, 140}, LeaveCase{false, "Menu", 0, 100, 140},
                                           LeaveCase{true, "Restart", 1, 125, 140}, LeaveCase{false, "Restart", 1, 100, 140}));

struct TwoFingers {
    const char* first;
    const char* second;
    int scene;
};

void PrintTo(const TwoFingers& c, std::ostream* os) { *os << c.first << " lifted first"; }

class TwoFingersTest : public PauseReviveTest, public ::testing::WithParamInterface<TwoFingers> {};

TEST_P(TwoFingersTest, RestartAndMenuInOneFrameLeaveOnceTheFirstWay) {
    Start(100);
    run->Coins = 40;
    BackKey();
    Input& input = t.world.GetInput();
    const TwoFingers& c = GetParam();
    auto centre = [&](const char* name) {
        return t.world.Find(std::string("Canvas/DeathButtons/") + name)->Get<RectTransform>()->WorldRect().Center();
    };
    input.FingerDown(1, centre(c.first));
    input.FingerDown(2, centre(c.second));
    t.Frames(1);
    input.FingerUp(1);
    input.FingerUp(2);
    t.Frames(1);
    EXPECT_EQ(t.world.SceneIndex(), c.scene);
    EXPECT_EQ(t.Profile().Money, 140) << "credited once";
    EXPECT_EQ(t.Count("save"), 1u);
}

INSTANTIATE_TEST_SUITE_P(Orders, TwoFingersTest,
                         ::testing::Values(TwoFingers{"Menu", "Restart", 0}, TwoFingers{"Restart", "Menu", 1}));

TEST_F(PauseReviveTest, TheFirstLeavingCallDisablesThePanelAndLaterOnesDoNothing) {
    Start(100);
    run->Coins = 40;
    BackKey();
    run->LoadMenu();
    for (const Ref<Button>& b : {run->RestartButton, run->MenuButton, run->ResumeButton, run->LeaderboardsButton}) {
        EXPECT_FALSE(b->Interactable) << b->Object().Name;
    }
    run->Restart();
    run->LoadMenu();
    EXPECT_EQ(t.Count("save"), 1u);
    EXPECT_EQ(t.Profile().Money, 140);
    t.Frames(1);
    EXPECT_EQ(t.world.SceneIndex(), 0);
}

class DeathBackKeyTest : public PauseReviveTest, public ::testing::WithParamInterface<double> {};

// Before the buttons come up and after: the menu at once, and no save; the coins are already in
// the live profile, so the save on quitting keeps them.
TEST_P(DeathBackKeyTest, GoesToTheMenuWithoutASave) {
    Start(100);
    run->Coins = 30;
    run->Death();
    t.RunFor(GetParam());
    BackKey();
    EXPECT_EQ(t.world.SceneIndex(), 0);
    EXPECT_EQ(t.Count("save"), 0u);
    EXPECT_EQ(t.Profile().Money, 130);
    SaveAndLoad::SaveProfile();
    EXPECT_EQ(SavedFile()->PlayerMoney, 130);
}

INSTANTIATE_TEST_SUITE_P(Waits, DeathBackKeyTest, ::testing::Values(0.2, 1.5));

TEST_F(PauseReviveTest, GoingToTheBackgroundOnTheDeathScreenKeepsTheScreenAndSavesTheCoins) {
    Start(100);
    run->Coins = 30;
    run->Death();
    t.RunFor(1.05);
    PlayerMovementNew::PauseForApp();
    SaveAndLoad::SaveProfile();
    EXPECT_FALSE(run->Paused);
    EXPECT_TRUE(run->Dying);
    EXPECT_TRUE(PanelShowing());
    EXPECT_EQ(SavedFile()->PlayerMoney, 130);
}

TEST_F(PauseReviveTest, TheBackKeyInTheSecondAfterARevivePausesNothing) {
    Start();
    DieAndRevive(0);
    t.RunFor(0.3);
    BackKey();
    PlayerMovementNew::PauseForApp();
    EXPECT_FALSE(run->Paused);
    EXPECT_EQ(t.Count("pause"), 0u);
    EXPECT_EQ(t.world.SceneIndex(), 1);
    EXPECT_TRUE(run->DeathButtons->ActiveSelf()) << "the panel stays for its second, put away";
    t.RunFor(0.8);
    EXPECT_FALSE(run->DeathButtons->ActiveSelf());
    BackKey();
    EXPECT_TRUE(run->Paused) << "once the panel is down";
}

TEST_F(PauseReviveTest, ThePauseMenuHasATitleAndTheDeathScreenNone) {
    Start();
    const std::string title = "Canvas/DeathButtons/Resume/Title";
    BackKey();
    ASSERT_TRUE(run->Paused);
    EXPECT_TRUE(t.world.Find(title)->ActiveInHierarchy());
    EXPECT_EQ(t.world.Find(title)->Get<Text>()->Value(), "<b>Paused</b>");
    t.Press("Canvas/DeathButtons/Resume");
    run->Death();
    t.RunFor(1.05);
    EXPECT_FALSE(t.world.Find(title)->ActiveInHierarchy());
}

// The run is live again from the revive's frame: what that frame draws has neither the panel's
// dim nor its greyed buttons, though the panel stays active for its second.
TEST_F(PauseReviveTest, TheReviveTakesTheDimAndTheGreyedButtonsAwayInItsFirstFrame) {
    Start();
    run->Death();
    t.RunFor(1.05);
    // Whether the frame draws a dim over the screen, and a button on it.
    auto drawn = [] {
        uitest::RecordingPainter painter;
        UiSystem::Paint(painter);
        bool dim = false, buttons = false;
        for (const std::string& call : painter.Calls) {
            dim |= call.starts_with("rect ") && call.ends_with("(0,0,0,0.45)");
            float x = 0, w = 0;
            if (std::sscanf(call.c_str(), "sliced button_%*s %f,%*f,%f", &x, &w) == 2) buttons |= x + w > 0;
        }
        return std::pair{dim, buttons};
    };
    ASSERT_EQ(drawn(), (std::pair{true, true})) << "the death screen is dimmed, with its buttons";
    t.world.GetInput().FingerDown(1, run->FreeReviveButton->Get<RectTransform>()->WorldRect().Center());
    t.Frames(1);
    t.world.GetInput().FingerUp(1);
    t.Frames(1);
    ASSERT_EQ(t.Count("revive"), 1u);
    EXPECT_EQ(drawn(), (std::pair{false, false}));
    EXPECT_TRUE(run->DeathButtons->ActiveInHierarchy());
}

// The revive's take-down, one second later, must leave the second death's screen alone.
TEST_F(PauseReviveTest, ASecondDeathInTheSecondAfterAReviveKeepsItsScreen) {
    Start();
    DieAndRevive(0);
    t.RunFor(0.5);
    run->Death();
    t.RunFor(0.7);
    EXPECT_TRUE(run->DeathButtons->ActiveSelf()) << "past the revive's second";
    EXPECT_TRUE(run->DeathStats->ActiveSelf());
    t.RunFor(0.4);
    EXPECT_TRUE(PanelShowing());
    EXPECT_FALSE(run->FreeReviveButton->ActiveSelf());
    for (const char* name : {"Restart", "Menu", "Leaderboards"}) {
        EXPECT_TRUE(UiSystem::IsPressable(*t.world.Find(std::string("Canvas/DeathButtons/") + name))) << name;
    }
}

enum class RunState { Running, Resumed, Paused, DeadBeforeButtons, DeadWithButtons, InTheSecondAfterARevive, Revived };

struct BackCase {
    RunState state;
    const char* name;
    bool cornerShown;  // before the press
    bool pausedAfter;
    int sceneAfter;
    std::size_t pauses, resumes;  // trace events after the press, in all
};

void PrintTo(const BackCase& c, std::ostream* os) { *os << c.name; }

enum class BackWay { BackKey, CornerPause };

void PrintTo(BackWay w, std::ostream* os) { *os << (w == BackWay::BackKey ? "back key" : "corner pause"); }

class BackWayTest : public PauseReviveTest, public ::testing::WithParamInterface<std::tuple<BackCase, BackWay>> {
protected:
    void Reach(RunState state) {
        Start();
        switch (state) {
            case RunState::Running: break;
            case RunState::Resumed:
                BackKey();
                t.Press("Canvas/DeathButtons/Resume");
                break;
            case RunState::Paused: BackKey(); break;
            case RunState::DeadBeforeButtons:
                run->Death();
                t.RunFor(0.2);
                break;
            case RunState::DeadWithButtons:
                run->Death();
                t.RunFor(1.5);
                break;
            case RunState::InTheSecondAfterARevive:
                DieAndRevive(0);
                t.RunFor(0.3);
                break;
            case RunState::Revived:
                DieAndRevive(0);
                t.RunFor(1.1);
                break;
        }
    }
    // A tap where it is drawn; hidden, it cannot be tapped, so its press is made as the tap makes it.
    void PressCorner() {
        if (UiSystem::IsPressable(*run->CornerPause)) return t.Press("Canvas/CornerPause");
        run->CornerPause->Get<Button>()->OnClick.front()();
        t.Frames(2);
    }
};

// The corner pause is the back key for phones without one: shown exactly while the back key
// would pause, and in every state its press does what the back key does.
TEST_P(BackWayTest, TheCornerPauseDoesWhatTheBackKeyDoes) {
    const auto& [c, way] = GetParam();
    Reach(c.state);
    std::size_t pauses = t.Count("pause"), resumes = t.Count("resume");
    EXPECT_EQ(run->CornerPause->ActiveInHierarchy(), c.cornerShown);
    if (way == BackWay::BackKey) {
        BackKey();
        t.Frames(1);  // as long as a tap
    } else {
        PressCorner();
    }
    EXPECT_EQ(t.world.SceneIndex(), c.sceneAfter);
    if (c.sceneAfter == 0) return;
    EXPECT_EQ(run->Paused, c.pausedAfter);
    EXPECT_EQ(t.Count("pause") - pauses, c.pauses);
    EXPECT_EQ(t.Count("resume") - resumes, c.resumes);
    EXPECT_EQ(t.Count("save"), 0u);
    EXPECT_EQ(run->CornerPause->ActiveInHierarchy(), run->Running()) << "shown while the back key would pause";
}

const BackCase BackCases[] = {
    {RunState::Running, "running", true, true, 1, 1, 0},
    {RunState::Resumed, "resumed", true, true, 1, 1, 0},
    {RunState::Paused, "paused", false, false, 1, 0, 1},
    {RunState::DeadBeforeButtons, "dead, before the buttons", false, false, 0, 0, 0},
    {RunState::DeadWithButtons, "dead, with the buttons up", false, false, 0, 0, 0},
    {RunState::InTheSecondAfterARevive, "in the second after a revive", false, false, 1, 0, 0},
    {RunState::Revived, "revived, the panel down", true, true, 1, 1, 0},
};

INSTANTIATE_TEST_SUITE_P(States, BackWayTest,
                         ::testing::Combine(::testing::ValuesIn(BackCases),
                                            ::testing::Values(BackWay::BackKey, BackWay::CornerPause)));

// The press is the back key of its frame: the pausing frame still moves the character, as the
// back key's does, and the back key with it in one frame is one back, not a pause and a resume.
TEST_F(PauseReviveTest, TheCornerPauseActsInTheFramesBackKeyStep) {
    Start();
    Input& input = t.world.GetInput();
    input.FingerDown(1, run->Joystick->Trans().Position().XY() + Vec2{100, 0});
    t.Frames(3);
    Vec3 before = run->VarTransform->Position();
    Vec2 corner = run->CornerPause->Get<RectTransform>()->WorldRect().Center();
    input.FingerDown(2, corner);
    t.Frames(1);
    input.FingerUp(2);
    input.KeyDown(Key::Back);
    t.Frames(1);
    input.KeyUp(Key::Back);
    EXPECT_TRUE(run->Paused);
    EXPECT_EQ(t.Count("pause"), 1u);
    EXPECT_EQ(t.Count("resume"), 0u);
    EXPECT_GT(run->VarTransform->Position().x, before.x) << "the movement step ran in the pausing frame";
}

TEST_F(PauseReviveTest, ThePausingFrameRunsEveryStepButTheAbility) {
    Start();
    run->AbilityPower = 10;
    Input& input = t.world.GetInput();
    input.FingerDown(1, run->Joystick->Trans().Position().XY() + Vec2{100, 0});
    t.Frames(3);
    Vec3 before = run->VarTransform->Position();
    input.KeyDown(Key::Space);
    BackKey();
    ASSERT_TRUE(run->Paused);
    EXPECT_GT(run->VarTransform->Position().x, before.x) << "the movement step ran";
    EXPECT_EQ(run->SurviveTime->Value(), FormatN1(run->SurvivalTime())) << "the survival time was shown";
    EXPECT_FALSE(run->UsingAbility);
    EXPECT_EQ(run->AbilityPower, 10) << "the ability step did not run";
    EXPECT_EQ(t.Count("ability"), 0u);
    Vec3 paused = run->VarTransform->Position();
    t.RunFor(0.5);
    EXPECT_EQ(run->VarTransform->Position(), paused);
    t.Press("Canvas/DeathButtons/Resume");
    EXPECT_EQ(t.Names("ability", "phase"), std::vector<std::string>{"start"});
}

struct HeldUse {
    int kind;         // Sprint, Timepause or Shield
    bool fullFreeze;  // upgrade slot 8
    bool held;  // the button is still held at the resume
    float zombieAnimAfter;  // -1: not a Timepause use
};

void PrintTo(const HeldUse& c, std::ostream* os) {
    *os << "kind " << c.kind << (c.fullFreeze ? " freezing" : "") << (c.held ? " held" : " released");
}

class HeldUseTest : public PauseReviveTest, public ::testing::WithParamInterface<HeldUse> {};

// The pause suspends the use: at the resume it goes on, or ends with its end effects, at the next
// ability step; it never starts twice.
TEST_P(HeldUseTest, APauseSuspendsTheUse) {
    const HeldUse& c = GetParam();
    Start(0, c.kind);
    t.Profile().AbilityUpgrades[UpgradeSlot::TimepauseFreeze] = c.fullFreeze;
    for (int frame = 0; run->ZombieList.size() < 2; ++frame) {
        ASSERT_LT(frame, 600) << "no zombies spawned";
        t.Frames(1);
    }
    t.Frames(1);  // a zombie sets its speeds before its first frame
    std::vector<Ref<Zombie>> zombies = run->ZombieList;
    std::vector<float> speeds;
    for (const Ref<Zombie>& z : zombies) speeds.push_back(z->MovementSpeed);
    run->AbilityPower = 10;
    Input& input = t.world.GetInput();
    input.KeyDown(Key::Space);
    t.Frames(2);
    ASSERT_TRUE(run->UsingAbility);
    BackKey();
    EXPECT_FALSE(run->UsingAbility);
    for (const Ref<Zombie>& z : zombies) EXPECT_EQ(z->OwnAnim->Speed, 0);
    float power = run->AbilityPower;
    t.RunFor(1);
    EXPECT_EQ(run->AbilityPower, power) << "no drain while paused";
    if (!c.held) input.KeyUp(Key::Space);
    t.Press("Canvas/DeathButtons/Resume");

    EXPECT_EQ(run->UsingAbility, c.held);
    std::vector<std::string> phases{"start", "end"};
    if (c.held) phases.pop_back();
    EXPECT_EQ(t.Names("ability", "phase"), phases);
    if (c.held) {
        EXPECT_LT(run->AbilityPower, power) << "the use goes on";
    }
    switch (c.kind) {
        case AbilityKind::Sprint:
            EXPECT_EQ(run->MovementSpeed, c.held ? 4.5f : 3.0f);
            break;
        case AbilityKind::Shield:
            EXPECT_EQ(t.world.Find("Shield Bubble") != nullptr, c.held);
            break;
        default:
            for (std::size_t i = 0; i < zombies.size(); ++i) {
                EXPECT_EQ(zombies[i]->OwnAnim->Speed, c.zombieAnimAfter);
                if (!c.held) {
                    EXPECT_FLOAT_EQ(zombies[i]->MovementSpeed, speeds[i]) << "restored";
                }
            }
    }
    if (!c.held) return;
    input.KeyUp(Key::Space);
    t.Frames(1);
    EXPECT_EQ(t.Names("ability", "phase"), (std::vector<std::string>{"start", "end"}));
}

INSTANTIATE_TEST_SUITE_P(
    Uses, HeldUseTest,
    ::testing::Values(HeldUse{AbilityKind::Sprint, false, true, -1}, HeldUse{AbilityKind::Sprint, false, false, -1},
                      HeldUse{AbilityKind::Timepause, false, true, 0.25f},
                      HeldUse{AbilityKind::Timepause, true, true, 0}, HeldUse{AbilityKind::Timepause, false, false, 1},
                      HeldUse{AbilityKind::Shield, false, true, -1}, HeldUse{AbilityKind::Shield, false, false, -1}));

struct PausedSpawn {
    bool coinsInstead;  // upgrade slot 6
    bool fullFreeze;    // upgrade slot 8
};

void PrintTo(const PausedSpawn& c, std::ostream* os) {
    *os << (c.coinsInstead ? "slot 6" : c.fullFreeze ? "slot 8" : "neither slot");
}

class PausedSpawnTest : public PauseReviveTest, public ::testing::WithParamInterface<PausedSpawn> {};

// The pausing frame still spawns; a Timepause use it suspends is still the use for that spawn.
TEST_P(PausedSpawnTest, TheZombieBornInThePausingFrameIsSlowedAsTheSuspendedUseSays) {
    const PausedSpawn& c = GetParam();
    Start(0, AbilityKind::Timepause);
    t.Profile().AbilityUpgrades[UpgradeSlot::TimepauseCoinsInstead] = c.coinsInstead;
    t.Profile().AbilityUpgrades[UpgradeSlot::TimepauseFreeze] = c.fullFreeze;
    run->AbilityPower = 10;
    Input& input = t.world.GetInput();
    input.KeyDown(Key::Space);
    t.Frames(2);
    ASSERT_TRUE(run->UsingAbility);
    // A pause longer than the spawn interval makes a spawn due in the first running frame.
    BackKey();
    t.RunFor(0.5);
    for (const Ref<Zombie>& z : run->ZombieList) t.world.Destroy(z->Object());
    run->ZombieList.clear();
    BackKey();
    ASSERT_FALSE(run->Paused);
    BackKey();
    ASSERT_TRUE(run->Paused);
    if (c.coinsInstead) {
        t.RunFor(0.2);
        EXPECT_TRUE(run->ZombieList.empty()) << "a coin or nothing, never a zombie";
        return;
    }
    ASSERT_EQ(run->ZombieList.size(), 1u) << "the pausing frame spawned";
    Ref<Zombie> born = run->ZombieList[0];
    t.RunFor(0.2);  // its set-up runs while paused
    EXPECT_EQ(born->OwnAnim->Speed, 0) << "paused like the others";
    float move = born->MovementSpeed, turn = born->TurnSpeed;
    // Early in a run the set-up speeds lie within 0.75 to 1.5 times 0.5 and 1, slowed by Timepause.
    float factor = c.fullFreeze ? 1 : 0.25f;
    EXPECT_TRUE(move >= 0.37f * factor && move <= 0.76f * factor) << move;
    EXPECT_TRUE(turn >= 0.75f * factor && turn <= 1.52f * factor) << turn;
    BackKey();
    ASSERT_FALSE(run->Paused);
    EXPECT_EQ(born->OwnAnim->Speed, c.fullFreeze ? 0 : 0.25f);
    input.KeyUp(Key::Space);
    t.Frames(1);
    ASSERT_FALSE(run->UsingAbility);
    EXPECT_EQ(born->OwnAnim->Speed, 1);
    EXPECT_FLOAT_EQ(born->MovementSpeed, move / factor) << "back to its own speed, no faster";
    EXPECT_FLOAT_EQ(born->TurnSpeed, turn / factor);
}

INSTANTIATE_TEST_SUITE_P(Upgrades, PausedSpawnTest,
                         ::testing::Values(PausedSpawn{false, false}, PausedSpawn{true, false},
                                           PausedSpawn{false, true}));

// Along the facing, 0.3 at a time until a test ray is clear of the obstacle.
TEST(ReviveStepTest, StepsOutOfTheObstacleItDiedInOrStaysInTheOpen) {
    struct Case {
        float farSide;  // of an obstacle around the character, ahead of it; 0: none
        float step;
    };
    for (Case c : {Case{0, 0}, Case{0.7f, 0.9f}, Case{0.25f, 0.3f}, Case{1.05f, 1.2f}}) {
        QuietRun q;
        q.run->VarTransform->SetRotation(90);
        if (c.farSide > 0) q.Wall({0, (c.farSide - 0.5f) / 2}, {2, c.farSide + 0.5f});
        q.run->Death();
        q.t.RunFor(1.05);
        q.t.Press("Canvas/DeathButtons/FreeRevive");
        ASSERT_FALSE(q.run->Dying);
        EXPECT_NEAR(q.Pos().x, 0, 1e-5f) << c.farSide;
        EXPECT_NEAR(q.Pos().y, c.step, 1e-5f) << c.farSide;
    }
}

}  // namespace
}  // namespace hd
