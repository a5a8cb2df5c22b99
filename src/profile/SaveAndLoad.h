// The profile keeper: the live profile for the whole app, its persistence and the game services.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/scene/Ref.h"

namespace hd {

struct PlayerSave;

class SaveAndLoad : public ComponentBase<SaveAndLoad> {
public:
    static constexpr int SkinCount = 18;
    static constexpr int ZombieSkinCount = 18;
    static constexpr int AbilityCount = 5;
    static constexpr int UpgradeCount = 15;

    // The live profile.
    int32_t Money = 0;
    std::vector<bool> SkinsUnlocked = std::vector<bool>(SkinCount, false);
    std::vector<bool> ZombieSkinsUnlocked = std::vector<bool>(ZombieSkinCount, false);
    std::vector<bool> ActiveZombieSkins = std::vector<bool>(ZombieSkinCount, false);
    int32_t ActiveSkin = 0;
    std::vector<bool> AbilitiesUnlocked = std::vector<bool>(AbilityCount, false);
    std::vector<bool> AbilityUpgrades = std::vector<bool>(UpgradeCount, false);
    int32_t ActiveAbility = 0;
    float BestTime = 0;
    float JoystickSize = 1.5f;
    float PlayTimeSeconds = 0;
    bool UsingJoystick = true;
    bool PlayMusic = true;
    bool PlaySound = true;

    bool IsSaving = false;

    static Ref<SaveAndLoad> SaL;

    void Created() override;
    void BeforeFirstFrame() override;

    static void UnlockAchievement(const std::string& id);
    static void AddScoreToLeaderboard(const std::string& LeaderboardID, int64_t Score);

    // Shows the main panel and the balance once the profile is settled.
    static void MenuReveal();
    // Writes Money into the menu's money text, when the menu is loaded.
    void RefreshMoneyText() const;

    // Skin 0 and ability 0 count as owned whatever their flags say.
    bool OwnsSkin(int index) const;
    bool OwnsAbility(int index) const;
    // Credits coins without overflowing the balance.
    void CreditMoney(int64_t amount);

    // The profile has been settled by the start-up (loaded, or found to be new).
    bool Settled() const { return !FirstSignIn_; }

private:
    bool FirstSignIn_ = true;
};

// Profile values read from an index or a flag array, safe against short or tampered arrays.
bool FlagAt(const std::vector<bool>& flags, int index);

}  // namespace hd
