// Identifiers of the achievements and the leaderboard at the game services.
#pragma once

namespace hd::GPGSIds {

// Holds the achievement and leaderboard ids as string constants, each with the same text as its
// own name. They are inline, so every source file that includes the header shares one definition.
inline constexpr const char* achievement_survivalist = "achievement_survivalist";
inline constexpr const char* achievement_expert_survivalist = "achievement_expert_survivalist";
inline constexpr const char* achievement_master_survivalist = "achievement_master_survivalist";
inline constexpr const char* achievement_treasure_pile = "achievement_treasure_pile";
inline constexpr const char* achievement_treasure_chest = "achievement_treasure_chest";
inline constexpr const char* achievement_treasure_vault = "achievement_treasure_vault";
inline constexpr const char* achievement_zombie_festival = "achievement_zombie_festival";
inline constexpr const char* achievement_all_or_nothing = "achievement_all_or_nothing";
inline constexpr const char* achievement_full_power = "achievement_full_power";
inline constexpr const char* achievement_apocalyptic_fashion = "achievement_apocalyptic_fashion";
// This one names a leaderboard and the others achievements; all have the same type, so the
// compiler cannot catch one passed in place of the other.
inline constexpr const char* leaderboard_survival_times = "leaderboard_survival_times";

}  // namespace hd::GPGSIds
