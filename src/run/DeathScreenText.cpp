// Times in "N1", coin counts as plain integers; the first life's share in red parentheses.
#include "run/DeathScreenText.h"

#include "platform/ui/NumberFormat.h"

namespace hd {

// Builds the rich-text statistics for the death screen, each string holding this run's figure on
// one line and the profile's on the next. The second-death versions put the first life's figure in
// front of the whole run's.
std::string FirstDeathSurvivalText(float survived, float best) {
    return "<b>You survived:</b> " + FormatN1(survived) + "s\n<b>Best time:</b> " + FormatN1(best) + "s";
}

std::string FirstDeathCoinText(int coins, int total) {
    return "<b>Coins collected:</b> " + std::to_string(coins) + "\n<b>Total coins:</b> " + std::to_string(total);
}

std::string SecondDeathSurvivalText(float firstLife, float survived, float best) {
    return "<b>You survived:</b> <color=#ff0000ff>(" + FormatN1(firstLife) + ")</color> " + FormatN1(survived) +
           "s\n<b>Best time:</b> " + FormatN1(best) + "s";
}

// The first life's coins are part of the run's count: 30 and 42 read as (30) 42, not as a sum.
std::string SecondDeathCoinText(int firstLifeCoins, int coins, int total) {
    return "<b>Coins collected:</b> <color=#ff0000ff>(" + std::to_string(firstLifeCoins) + ")</color> " +
           std::to_string(coins) + "\n<b>Total coins:</b> " + std::to_string(total);
}

}  // namespace hd
