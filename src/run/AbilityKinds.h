// The ability kinds and their upgrade slots. They stay plain ints: the profile stores both as
// numbers, and the run's AbilityNum, AbilityInUse and HasUpgrade take them as such.
#pragma once

#include "profile/PlayerSave.h"

namespace hd {

namespace AbilityKind {
enum : int { Sprint = 0, Phase = 1, Timepause = 2, Magnet = 3, Shield = 4 };
inline constexpr int Count = 5;
}  // namespace AbilityKind

// Each kind owns three slots in a row: slot = kind * PerKind + n.
namespace UpgradeSlot {
inline constexpr int PerKind = 3;

constexpr int First(int kind) {
    return kind * PerKind;
}
// The second slot of every kind multiplies its drain by 0.7.
constexpr int Drain(int kind) {
    return First(kind) + 1;
}

enum : int {
    SprintFaster = 0,
    SprintDrain = 1,
    // A zombie ends a sprint only from closer than usual.
    SprintCloseCall = 2,
    // Zombies in contact drain the charge instead of ending the run.
    PhaseContactDrains = 3,
    PhaseDrain = 4,
    // A use ending inside an obstacle pushes the character out, paid for with charge.
    PhasePushOut = 5,
    // No zombie spawns; some spawn attempts yield a coin.
    TimepauseCoinsInstead = 6,
    TimepauseDrain = 7,
    // Zombies stand still instead of slowing down.
    TimepauseFreeze = 8,
    MagnetCoinBonus = 9,
    MagnetDrain = 10,
    // Coins are pulled from anywhere within their range.
    MagnetAnyDistance = 11,
    ShieldBigger = 12,
    ShieldDrain = 13,
    // Hit sprites left by destroyed zombies destroy further zombies.
    ShieldChain = 14,
};
inline constexpr int Count = AbilityKind::Count * PerKind;
}  // namespace UpgradeSlot

static_assert(AbilityKind::Count == PlayerSave::AbilityCount);
static_assert(UpgradeSlot::Count == PlayerSave::UpgradeCount);
static_assert(UpgradeSlot::Drain(AbilityKind::Sprint) == UpgradeSlot::SprintDrain);
static_assert(UpgradeSlot::Drain(AbilityKind::Phase) == UpgradeSlot::PhaseDrain);
static_assert(UpgradeSlot::Drain(AbilityKind::Timepause) == UpgradeSlot::TimepauseDrain);
static_assert(UpgradeSlot::Drain(AbilityKind::Magnet) == UpgradeSlot::MagnetDrain);
static_assert(UpgradeSlot::Drain(AbilityKind::Shield) == UpgradeSlot::ShieldDrain);

}  // namespace hd
