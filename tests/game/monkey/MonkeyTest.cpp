// Random touches, back keys and presses of whatever button is pressable, on every screen and
// the services overlay, with the profile's invariants checked after every frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <random>
#include <thread>

#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/RectTransform.h"
#include "profile/SaveAndLoad.h"
#include "support/TestWorld.h"

namespace hd {
namespace {

constexpr int MonkeyFinger = 31;
constexpr int FramesPerMinute = 60 * 60;
// A player reaches for the corner pause now and then. Offered at every press, as the only
// control of a running run, it would pause (and mostly leave) each run long before a zombie
// arrives, and no run would ever reach a death.
constexpr double CornerPauseOdds = 0.01;

bool RarelyPressed(const SceneObject& control) { return control.Path() == "Canvas/CornerPause"; }

void CollectControls(SceneObject& object, std::vector<SceneObject*>& found) {
    if (object.Get<Control>() && UiSystem::IsPressable(object)) found.push_back(&object);
    for (Transform* child : object.Trans().Children()) CollectControls(child->Object(), found);
}

// What the code reads of the profile must always be there and make sense.
void ExpectSoundProfile(const SaveAndLoad& p, int frame) {
    ASSERT_GE(p.Money, 0) << "frame " << frame;
    ASSERT_TRUE(p.OwnsSkin(p.ActiveSkin)) << "frame " << frame << ": skin " << p.ActiveSkin;
    ASSERT_TRUE(p.OwnsAbility(p.ActiveAbility)) << "frame " << frame << ": ability " << p.ActiveAbility;
    ASSERT_GE(p.SkinsUnlocked.size(), 18u) << "frame " << frame;
    ASSERT_GE(p.ZombieSkinsUnlocked.size(), 18u) << "frame " << frame;
    ASSERT_GE(p.ActiveZombieSkins.size(), 18u) << "frame " << frame;
    ASSERT_GE(p.AbilitiesUnlocked.size(), 5u) << "frame " << frame;
    ASSERT_GE(p.AbilityUpgrades.size(), 15u) << "frame " << frame;
}

// The test world with the local services provider and its overlay, as the app has them.
class Monkey {
public:
    explicit Monkey(uint64_t seed) : t_(seed, TestWorld::Provider::Local), random_(seed) {}

    // Menu up and the profile settled, then coins enough for the shop.
    void Start() {
        t_.world.LoadSceneNow(0);
        // The store answers from its own thread: wait in wall time, not in frames.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!(SaveAndLoad::SaL && SaveAndLoad::SaL->Settled()) && std::chrono::steady_clock::now() < giveUp) {
            t_.Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(SaveAndLoad::SaL && SaveAndLoad::SaL->Settled());
        SaveAndLoad::SaL->Money = 5000;
    }

    void Play(int frames) {
        while (FramesRun < frames && !::testing::Test::HasFatalFailure()) Act();
    }

    std::map<std::string, int> Presses;
    // Presses of buttons that the button took: it was held down under the finger.
    int ButtonPresses = 0, ButtonsHeld = 0;
    int Touches = 0, Backs = 0;
    std::size_t Count(const std::string& event) const { return t_.Count(event); }
    std::size_t RunsStarted() const {
        std::vector<std::string> scenes = t_.Names("scene", "index");
        return static_cast<std::size_t>(std::count(scenes.begin(), scenes.end(), "1"));
    }
    int FramesRun = 0;

private:
    void Act() {
        int roll = std::uniform_int_distribution<int>(0, 99)(random_);
        if (roll < 45) {
            PressSomething();
        } else if (roll < 70) {
            Touch();
        } else if (roll < 75) {
            ++Backs;
            t_.world.GetInput().KeyDown(Key::Back);
            Frame();
            t_.world.GetInput().KeyUp(Key::Back);
            Frame();
        } else {
            for (int n = Between(1, 30); n > 0; --n) Frame();
        }
    }

    void PressSomething() {
        std::vector<SceneObject*> pressable;
        for (SceneObject* root : t_.world.Roots()) CollectControls(*root, pressable);
        std::erase_if(pressable, [&](const SceneObject* control) {
            return RarelyPressed(*control) && !std::bernoulli_distribution(CornerPauseOdds)(random_);
        });
        if (pressable.empty()) return Frame();
        SceneObject& target = *pressable[static_cast<std::size_t>(Between(0, static_cast<int>(pressable.size()) - 1))];
        ++Presses[target.Path()];
        Ref<Button> button(target.Get<Button>());
        Input& input = t_.world.GetInput();
        input.FingerDown(MonkeyFinger, target.Get<RectTransform>()->WorldRect().Center());
        Frame();
        if (button) {
            ++ButtonPresses;
            ButtonsHeld += button->Held();
        }
        input.FingerUp(MonkeyFinger);
        Frame();
    }

    // Anywhere on the screen, held for a while, sometimes dragged.
    void Touch() {
        ++Touches;
        Hold({static_cast<float>(Between(0, 1919)), static_cast<float>(Between(0, 1079))}, Between(1, 40));
    }

    void Hold(Vec2 at, int frames) {
        Input& input = t_.world.GetInput();
        input.FingerDown(MonkeyFinger, at);
        Frame();
        for (int i = 1; i < frames; ++i) {
            if (i % 20 == 0) input.FingerMove(MonkeyFinger, at + Vec2{static_cast<float>(Between(-300, 300)), 0});
            Frame();
        }
        input.FingerUp(MonkeyFinger);
        Frame();
    }

    void Frame() {
        t_.Frames(1);
        ++FramesRun;
        if (SaveAndLoad::SaL) ExpectSoundProfile(*SaveAndLoad::SaL, FramesRun);
    }

    int Between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }

    TestWorld t_;
    std::mt19937_64 random_;
};

void RunMonkey(uint64_t seed, int minutes) {
    Monkey monkey(seed);
    monkey.Start();
    monkey.Play(minutes * FramesPerMinute);
    int presses = 0;
    for (const auto& [path, count] : monkey.Presses) presses += count;
    std::printf("seed %llu: %d frames, %d presses of %zu different controls, %d touches, %d back keys, %zu purchases, %zu deaths\n",
                static_cast<unsigned long long>(seed), monkey.FramesRun, presses, monkey.Presses.size(), monkey.Touches,
                monkey.Backs, monkey.Count("purchase"), monkey.Count("death"));
    for (const auto& [path, count] : monkey.Presses) std::printf("  %5d %s\n", count, path.c_str());
    // A monkey that pressed nothing would keep any profile sound: it must have played.
    EXPECT_GE(presses, 20 * minutes);
    EXPECT_GE(monkey.Presses.size(), 20u) << "controls of every screen";
    EXPECT_GE(monkey.ButtonsHeld, monkey.ButtonPresses * 9 / 10) << "of " << monkey.ButtonPresses << " button presses";
    EXPECT_GE(monkey.RunsStarted(), 1u);
    EXPECT_GE(monkey.Count("purchase"), 1u);
    EXPECT_GE(monkey.Count("death"), 1u);
}

TEST(MonkeyTest, ThreeMinutesOfRandomPlayKeepTheProfileSound) { RunMonkey(1, 3); }

// Half an hour; run by the `slow` CTest entry, which sets HD_SLOW.
TEST(MonkeyTest, HalfAnHourOfRandomPlayKeepsTheProfileSound) {
    if (!std::getenv("HD_SLOW")) GTEST_SKIP() << "set HD_SLOW=1 (ctest -L slow) for the half-hour monkey";
    RunMonkey(2, 30);
}

}  // namespace
}  // namespace hd
