// Numbers as the interface shows them: thousands grouped with ",", money-style rounding.
#pragma once

#include <string>

namespace hd {

// One digit after the point, halves rounded away from zero on the exact value:
// 1234.56 -> "1,234.6", 2.25 -> "2.3". Non-finite values print as "NaN" / "Infinity" / "-Infinity".
std::string FormatN1(double v);
// 1234567 -> "1,234,567".
std::string FormatInt(long long v);

}  // namespace hd
