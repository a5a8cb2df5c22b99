// Time ratios between benchmarks of one run, printed after the results.
#pragma once

#include <string>

namespace hd {

// Registers (time of `a` / perA) / (time of `b` / perB), which should stay at or under
// `limit`; the per- values turn totals into per-item times. Returns true, for static use.
bool AddRatio(std::string label, std::string a, std::string b, double limit, double perA = 1, double perB = 1);

}  // namespace hd
