// The player's stored progress and settings: money, unlocks, choices, records, options.
#pragma once

#include <cstdint>
#include <vector>

namespace hd {

struct PlayerSave {
    // What the shop sells; the keeper's flag arrays have these sizes.
    static constexpr int SkinCount = 18;
    static constexpr int ZombieSkinCount = 18;
    static constexpr int AbilityCount = 5;
    static constexpr int UpgradeCount = 15;

    int32_t PlayerMoney = 0;
    std::vector<bool> SkinsUnlocked = std::vector<bool>(SkinCount, false);
    int32_t ActiveSkin = 0;
    std::vector<bool> ZombieSkinsUnlocked = std::vector<bool>(ZombieSkinCount, false);
    std::vector<bool> ActiveZombieSkins = std::vector<bool>(ZombieSkinCount, false);
    std::vector<bool> AbilitiesUnlocked = std::vector<bool>(AbilityCount, false);
    std::vector<bool> AbilityUpgrades = std::vector<bool>(UpgradeCount, false);
    int32_t ActiveAbility = 0;
    float BestTime = 0;
    float JoystickSize = 1.5f;
    float PlayTimeSeconds = 0;
    bool UsingJoystick = true;
    bool PlayMusic = true;
    bool PlaySound = true;

    bool operator==(const PlayerSave&) const = default;
};

}  // namespace hd
