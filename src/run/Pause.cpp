// The back key and the corner pause, pause and resume, the free revive, and leaving a run by
// restart or for the menu.
#include <utility>
#include <vector>

#include "enemies/Zombie.h"
#include "platform/audio/AudioSource.h"
#include "platform/render/Animator.h"
#include "platform/scene/World.h"
#include "platform/trace/Trace.h"
#include "platform/ui/Button.h"
#include "profile/ButtonSound.h"
#include "profile/SaveAndLoad.h"
#include "run/PlayerMovementNew.h"

namespace hd {
namespace {
constexpr Vec3 OnScreen{0, 0, 0};
constexpr Vec3 OffScreen{-2000, 0, 0};

void SetInteractable(std::initializer_list<Ref<Button>> buttons, bool on) {
    for (const Ref<Button>& b : buttons) {
        if (b) b->Interactable = on;
    }
}

void SetActive(const Ref<SceneObject>& o, bool on) {
    if (o) o->SetActive(on);
}
}  // namespace

void PlayerMovementNew::ButtonSound() { PlayButtonSound(SoundEffects.Get(), MenuButtonPressed); }

void PlayerMovementNew::BackKey() {
    // Both in one frame are one back, as two back keys would be.
    bool cornerPressed = std::exchange(CornerPressed_, false);
    if (Input::BackKeyDown() || cornerPressed) GoBack();
}

// Presses are routed before the frame's updates: kept for this frame's back-key step, the press
// lands where the back key would, so the pausing frame still runs the rest of the update.
void PlayerMovementNew::PressCornerPause() { CornerPressed_ = true; }

void PlayerMovementNew::GoBack() {
    if (!Dying && !Paused) {
        if (!(DeathButtons && DeathButtons->ActiveInHierarchy())) Pause();
    } else if (Paused) {
        ResumeGame();
    } else if (!Leaving_) {
        // Dead: Death has credited the coins already, and this way out does not save.
        Leaving_ = true;
        ButtonSound();
        World::Current().LoadScene(0);
    }
}

void PlayerMovementNew::PauseForApp() {
    PlayerMovementNew* run = PlayerVar.Get();
    if (run && run->Running()) run->Pause();
}

void PlayerMovementNew::Pause() {
    ButtonSound();
    Paused = true;
    PauseStartTime = static_cast<float>(Clock::Now());
    UseSuspended_ = UsingAbility;
    UsingAbility = false;
    SetZombieAnimSpeeds(0);
    SetActive(PauseButton, true);
    SetInteractable({ResumeButton}, true);
    SetActive(DeathButtons, true);
    if (DeathButtonsTrans) DeathButtonsTrans->SetLocalPosition(OnScreen);
    SetInteractable({RestartButton, MenuButton}, true);
    SetActive(LeaderboardsButtonGO, false);
    ShowCornerPause();
    Trace::Emit("pause");
}

void PlayerMovementNew::ResumeGame() {
    if (!Paused) return;
    ButtonSound();
    Paused = false;
    StartTime += static_cast<float>(Clock::Now()) - PauseStartTime;
    bool timepauseGoesOn = UseSuspended_ && AbilityNum == AbilityKind::Timepause;
    SetZombieAnimSpeeds(timepauseGoesOn ? (HasUpgrade(UpgradeSlot::TimepauseFreeze) ? 0.0f : 0.25f) : 1.0f);
    HidePanel();
    // The interrupted use continues or ends, with its end effects, at the next ability step.
    UsingAbility = UseSuspended_;
    UseSuspended_ = false;
    ShowCornerPause();
    Trace::Emit("resume");
}

void PlayerMovementNew::HidePanel() {
    SetActive(FreeReviveButton, false);
    SetInteractable({FRbutton, RestartButton, MenuButton, LeaderboardsButton}, false);
    SetActive(LeaderboardsButtonGO, true);
    SetInteractable({ResumeButton}, false);
    SetActive(DeathStats, false);
    SetActive(PauseButton, false);
    SetActive(DeathButtons, false);
    if (DeathButtonsTrans) DeathButtonsTrans->SetLocalPosition(OffScreen);
}

void PlayerMovementNew::ShowCornerPause() { SetActive(CornerPause, Running()); }

void PlayerMovementNew::Revive() {
    if (!Dying || Revived) return;
    ButtonSound();
    if (Physics::RayCast(VarTransform->Position().XY(), VarTransform->Right(), 0.01f, ObjectLayerMask)) {
        VarTransform->Translate({StepOutOfObstacle(0.3f), 0, 0});
    }
    World& world = World::Current();
    for (auto z = ZombieList.List().rbegin(); z != ZombieList.List().rend(); ++z) {
        if (*z && (*z)->VarGO) world.Destroy(*(*z)->VarGO);
    }
    ZombieList.clear();
    float now = static_cast<float>(Clock::Now());
    StartTime += now - DeathTime;
    Dying = false;
    Revived = true;
    DeathTime = now - StartTime;
    if (OwnAnim) OwnAnim->Speed = 1;
    Trace::Emit("revive");
    StartSequence(DespawnDeathButtons(false));
}

Sequence PlayerMovementNew::DespawnDeathButtons(bool AndPause) {
    SetInteractable({FRbutton}, false);
    SetActive(FreeReviveButton, false);
    SetInteractable({RestartButton, MenuButton, LeaderboardsButton}, false);
    if (AndPause) {
        SetInteractable({ResumeButton}, false);
    } else {
        SetActive(DeathStats, false);
        // The run is live again from this frame: its dim and greyed buttons go at once, while the
        // panel stays active for its second, so the back key still waits.
        if (DeathButtonsTrans) DeathButtonsTrans->SetLocalPosition(OffScreen);
    }
    co_await WaitSeconds{1};
    // A death within the second would otherwise have its own screen taken down here.
    if (Dying) co_return;
    if (AndPause) SetActive(PauseButton, false);
    SetActive(DeathButtons, false);
    if (DeathButtonsTrans) DeathButtonsTrans->SetLocalPosition(OffScreen);
    ShowCornerPause();
}

void PlayerMovementNew::Restart() { Leave(1); }

void PlayerMovementNew::LoadMenu() { Leave(0); }

void PlayerMovementNew::Leave(int scene) {
    if (Leaving_) return;
    // Two fingers on Restart and Menu in one frame must not credit the run twice.
    Leaving_ = true;
    SetInteractable({FRbutton, RestartButton, MenuButton, ResumeButton, LeaderboardsButton}, false);
    ButtonSound();
    SaveAndLoad& profile = *SaveAndLoad::SaL;
    if (!Dying) profile.CreditMoney(static_cast<int64_t>(Coins) - (Revived ? DeathCoins : 0));
    profile.Save();
    World::Current().LoadScene(scene);
}

void PlayerMovementNew::ShowLeaderboards() {
    ButtonSound();
    SaveAndLoad::ShowLeaderboardsUI();
}

}  // namespace hd
