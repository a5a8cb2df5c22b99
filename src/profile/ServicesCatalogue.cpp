// The catalogue follows the order in which the achievements are listed to the player.
#include "profile/ServicesCatalogue.h"

#include "profile/GPGSIds.h"

namespace hd {

// Builds the lists that pair each achievement and leaderboard id with the title and description
// shown to the player. Both functions return a new vector by value, so a caller may change its
// copy freely. The coin texts repeat limits that PlayerMovementNew::Death tests (more than 25, 50
// and 100), so a limit and its text must change together.
std::vector<AchievementInfo> AchievementCatalogue() {
    using namespace GPGSIds;
    return {
        {achievement_survivalist, "Survivalist", "Survive for a minute."},
        {achievement_expert_survivalist, "Expert Survivalist", "Survive for two minutes."},
        {achievement_master_survivalist, "Master Survivalist", "Survive for three minutes."},
        {achievement_treasure_pile, "Treasure Pile", "Collect more than 25 coins in one run."},
        {achievement_treasure_chest, "Treasure Chest", "Collect more than 50 coins in one run."},
        {achievement_treasure_vault, "Treasure Vault", "Collect more than 100 coins in one run."},
        {achievement_zombie_festival, "Zombie Festival", "Start a run with more than four zombie skins on."},
        {achievement_all_or_nothing, "All or Nothing", "Spend a full ability bar in one go."},
        {achievement_full_power, "Full Power", "Own all three upgrades of an ability."},
        {achievement_apocalyptic_fashion, "Apocalyptic Fashion", "Wear one of the three heavy skins."},
    };
}

// Uses the same id under which Death submits its score.
std::vector<BoardInfo> BoardCatalogue() { return {{GPGSIds::leaderboard_survival_times, "Survival Times"}}; }

}  // namespace hd
