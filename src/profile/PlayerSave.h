// The player's stored progress and settings: money, unlocks, choices, records, options.
#pragma once

#include <cstdint>
#include <vector>

namespace hd {

struct PlayerSave {
    int32_t PlayerMoney = 0;
    std::vector<bool> SkinsUnlocked = std::vector<bool>(18, false);
    int32_t ActiveSkin = 0;
    std::vector<bool> ZombieSkinsUnlocked = std::vector<bool>(18, false);
    std::vector<bool> ActiveZombieSkins = std::vector<bool>(18, false);
    std::vector<bool> AbilitiesUnlocked = std::vector<bool>(5, false);
    std::vector<bool> AbilityUpgrades = std::vector<bool>(15, false);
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
