// 32-bit floats in JSON: the shortest decimal that reads back to the same float.
#pragma once

#include <string>

namespace hd {

// The double whose shortest JSON form reads back to exactly `f` when narrowed to float.
double JsonFloat(float f);
// Shortest decimal text of f that reads back to the same float.
std::string ShortestFloatText(float f);

}  // namespace hd
