// Time ratios between benchmarks of one run, printed after the results.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace hd {

// Registers time of `a` / time of `b`, which should stay at or under `limit`. Returns true, for
// static use.
bool AddRatio(std::string label, std::string a, std::string b, double limit);
// Registers the counter `counter` of `a` over the same counter of `b`: per-item times whose
// items each benchmark counts itself.
bool AddCounterRatio(std::string label, std::string a, std::string b, std::string counter, double limit);
// Registers the ratio that the benchmark `name` measures itself as its counter `counter` (see PairTimer).
bool AddPairedRatio(std::string label, std::string name, double limit, std::string counter = "ratio");

// Times two ways of doing one thing in turn, a short round of each, so that a slow stretch of
// a shared machine falls on both alike, as it does not on two benchmarks run seconds apart. The
// ratio is the median of the rounds' ratios: a round that the machine disturbed on one side only
// does not move it. More than two sides are timed in the same rounds and compared two by two.
class PairTimer {
public:
    explicit PairTimer(int sides = 2) : rounds_(static_cast<std::size_t>(sides)) {}

    template <class F>
    void Time(int side, F&& work) {
        auto start = std::chrono::steady_clock::now();
        work();
        rounds_[static_cast<std::size_t>(side)].push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    double Seconds(int side) const;
    // Side `a` over side `b`.
    double Ratio(int a = 0, int b = 1) const;

private:
    std::vector<std::vector<double>> rounds_;
};

}  // namespace hd
