// Times in "N1", coin counts as plain integers; the first life's share in red parentheses.
#include "run/DeathScreenText.h"

#include "platform/ui/NumberFormat.h"

namespace hd {
namespace {

// What a second death's red parentheses hold: the first life's.
std::string FirstLife(const std::string& share) {
    return "<color=#ff0000ff>(" + share + ")</color>";
}

}  // namespace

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
    return "<b>You survived:</b> " + FirstLife(FormatN1(firstLife)) + " " + FormatN1(survived) +
           "s\n<b>Best time:</b> " + FormatN1(best) + "s";
}

std::string SecondDeathCoinText(int firstLifeCoins, int coins, int total) {
    return "<b>Coins collected:</b> " + FirstLife(std::to_string(firstLifeCoins)) + " " + std::to_string(coins) +
           "\n<b>Total coins:</b> " + std::to_string(total);
}

std::string FirstLifeNoteText() {
    return FirstLife(" ") + " before the revive";
}

}  // namespace hd
