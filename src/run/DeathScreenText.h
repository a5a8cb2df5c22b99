// The death screen's statistics lines, in their rich-text formats.
#pragma once

#include <string>

namespace hd {

std::string FirstDeathSurvivalText(float survived, float best);
std::string FirstDeathCoinText(int coins, int total);
std::string SecondDeathSurvivalText(float firstLife, float survived, float best);
std::string SecondDeathCoinText(int firstLifeCoins, int coins, int total);
// Beside the second death's lines: what their red parentheses hold.
std::string FirstLifeNoteText();

}  // namespace hd
