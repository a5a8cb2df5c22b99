// A life ends: the coins are credited, the best time and reports made, the death screen shown.
#include <algorithm>
#include <cstdint>

#include "enemies/Zombie.h"
#include "platform/render/Animator.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/trace/Trace.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "profile/GPGSIds.h"
#include "profile/SaveAndLoad.h"
#include "run/DeathScreenText.h"
#include "run/PlayerMovementNew.h"

namespace hd {

// Ends a life and shows its results. Death does the bookkeeping at once, then starts
// SpawnDeathButtons, which fills the panel and enables its buttons a second later. Revived
// separates the two lives: the first death stores DeathTime and DeathCoins, and the second uses
// them to credit and display its own share. The profile is updated before the sequence starts, so
// the panel's best time and total already include this life.
void PlayerMovementNew::Death() {
    if (Dying || Paused) return;
    SaveAndLoad& profile = *SaveAndLoad::SaL;
    MovementSpeed = BaseSpeed;
    UsingAbility = false;
    if (OwnSprite) OwnSprite->Tint = {1, 1, 1, 1};
    if (!Revived) {
        DeathTime = static_cast<float>(Clock::Now());
        DeathCoins = Coins;
        profile.CreditMoney(Coins);
    } else {
        // Only the coins gained since the revive: 30 at the first death and 42 now credits 12.
        profile.CreditMoney(static_cast<int64_t>(Coins) - DeathCoins);
    }
    Dying = true;
    if (OwnAnim) OwnAnim->Speed = 0;
    for (const Ref<Zombie>& z : ZombieList) {
        if (z) FreezeZombie(*z);
    }

    float s = SurvivalTime();
    // The profile's best is raised only below, so the trace works out the new value itself.
    Trace::Emit("death", {{"survival", Trace::Float(s)}, {"coins", Coins}, {"money", profile.Money},
                          {"best", Trace::Float(std::max(profile.BestTime, s))}});
    if (profile.BestTime < s) {
        profile.BestTime = s;
        SaveAndLoad::ReportSurvival(s);
    }
    // The limits are nested, so 60 coins unlock the first two achievements together.
    if (Coins > 25) {
        SaveAndLoad::UnlockAchievement(GPGSIds::achievement_treasure_pile);
        if (Coins > 50) {
            SaveAndLoad::UnlockAchievement(GPGSIds::achievement_treasure_chest);
            if (Coins > 100) SaveAndLoad::UnlockAchievement(GPGSIds::achievement_treasure_vault);
        }
    }
    // The board takes whole tenths of a second, with the rest cut off: 83.47 s is sent as 834.
    float tenths = s * 10.0f;
    SaveAndLoad::AddScoreToLeaderboard(GPGSIds::leaderboard_survival_times, static_cast<int64_t>(tenths));
    StartSequence(SpawnDeathButtons());
}

void PlayerMovementNew::FreezeZombie(Zombie& zombie) {
    if (zombie.OwnAnim) zombie.OwnAnim->Speed = 0;
    zombie.SetEnabled(false);
}

Sequence PlayerMovementNew::SpawnDeathButtons() {
    SaveAndLoad& profile = *SaveAndLoad::SaL;
    if (DeathButtons) DeathButtons->SetActive(true);
    if (DeathStats) DeathStats->SetActive(true);
    ShowCornerPause();
    float s = SurvivalTime();
    if (!Revived) {
        if (FreeReviveButton) FreeReviveButton->SetActive(true);
        if (DeathSurviveText) DeathSurviveText->SetText(FirstDeathSurvivalText(s, profile.BestTime));
        if (DeathCoinsText) DeathCoinsText->SetText(FirstDeathCoinText(Coins, profile.Money));
    } else {
        // By now DeathTime holds the first life's length in seconds, because Revive replaced the
        // clock time stored by Death.
        if (DeathSurviveText) DeathSurviveText->SetText(SecondDeathSurvivalText(DeathTime, s, profile.BestTime));
        if (DeathCoinsText) DeathCoinsText->SetText(SecondDeathCoinText(DeathCoins, Coins, profile.Money));
    }
    // The buttons are enabled only after this wait, so a tap in the first second does not press
    // them.
    co_await WaitSeconds{1};
    if (DeathButtonsTrans) DeathButtonsTrans->SetLocalPosition({0, 0, 0});
    // After a revive this button has been hidden, so it stays disabled on the second death.
    if (FreeReviveButton && FreeReviveButton->ActiveInHierarchy() && FRbutton) FRbutton->Interactable = true;
    for (const Ref<Button>& b : {RestartButton, MenuButton, LeaderboardsButton}) {
        if (b) b->Interactable = true;
    }
}

}  // namespace hd
