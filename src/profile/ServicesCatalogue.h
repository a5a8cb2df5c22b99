// Titles and descriptions of the achievements and the board, as the local services show them.
#pragma once

#include <vector>

#include "platform/services/LocalServices.h"

namespace hd {

std::vector<AchievementInfo> AchievementCatalogue();
std::vector<BoardInfo> BoardCatalogue();

}  // namespace hd
