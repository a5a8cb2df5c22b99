// Time ratios between benchmarks of one run, printed after the results.
#pragma once

#include <chrono>
#include <string>

namespace hd {

// Registers (time of `a` / perA) / (time of `b` / perB), which should stay at or under
// `limit`; the per- values turn totals into per-item times. Returns true, for static use.
bool AddRatio(std::string label, std::string a, std::string b, double limit, double perA = 1, double perB = 1);
// Registers the `ratio` counter that the benchmark `name` measures itself (see PairTimer).
bool AddPairedRatio(std::string label, std::string name, double limit);

// Times two ways of doing one thing in turn, a short block of each, so that a slow stretch of
// a shared machine falls on both alike; two separate benchmarks run seconds apart do not.
class PairTimer {
public:
    template <class F>
    void Time(int side, F&& work) {
        auto start = std::chrono::steady_clock::now();
        work();
        total_[side] += std::chrono::steady_clock::now() - start;
    }
    double Seconds(int side) const { return std::chrono::duration<double>(total_[side]).count(); }
    // Side 0 over side 1.
    double Ratio() const { return Seconds(0) / Seconds(1); }

private:
    std::chrono::steady_clock::duration total_[2]{};
};

}  // namespace hd
