// Time ratios between benchmarks of one run, printed after the results.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace hd {

// Registers (time of `a` / perA) / (time of `b` / perB), which should stay at or under
// `limit`; the per- values turn totals into per-item times. Returns true, for static use.
bool AddRatio(std::string label, std::string a, std::string b, double limit, double perA = 1, double perB = 1);
// Registers the `ratio` counter that the benchmark `name` measures itself (see PairTimer).
bool AddPairedRatio(std::string label, std::string name, double limit);

// Times two ways of doing one thing in turn, a short round of each, so that a slow stretch of
// a shared machine falls on both alike, as it does not on two benchmarks run seconds apart. The
// ratio is the median of the rounds' ratios: a round that the machine disturbed on one side only
// does not move it.
class PairTimer {
public:
    template <class F>
    void Time(int side, F&& work) {
        auto start = std::chrono::steady_clock::now();
        work();
        rounds_[side].push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    double Seconds(int side) const;
    // Side 0 over side 1.
    double Ratio() const;

private:
    std::vector<double> rounds_[2];
};

}  // namespace hd
