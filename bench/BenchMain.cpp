// Runs the benchmarks on the console and then prints the registered ratios of this run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "BenchWorld.h"
#include "Ratios.h"

namespace hd {
namespace {

// A over B: their times, or with Counter their counters of that name; B empty: A's own counter.
struct Ratio {
    std::string Label, A, B;
    double Limit;
    std::string Counter;
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::vector<Ratio>& Ratios() {
    static std::vector<Ratio> ratios;
    return ratios;
}

// CPU time, which other load on the machine disturbs less; of repetitions the median counts,
// so that one disturbed repetition does not move the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
            times_[r.benchmark_name()].push_back(r.GetAdjustedCPUTime() * Seconds(r.time_unit));
            // Named without run options such as a minimum time, which are not part of what is measured.
            const auto& n = r.run_name;
            std::string measured = n.function_name + (n.args.empty() ? "" : "/" + n.args);
            for (const auto& [name, counter] : r.counters) counters_[{measured, name}].push_back(counter);
        }
    }
    void PrintRatios() const {
        bool header = false;
        for (const Ratio& q : Ratios()) {
            std::optional<double> measured = Value(q);
            if (!measured) continue;
            if (!header) std::printf("\n%-52s %8s %8s\n", "ratio", "value", "limit");
            header = true;
            double value = *measured;
            std::printf("%-52s %8.3f %8.2f%s\n", q.Label.c_str(), value, q.Limit, value <= q.Limit ? "" : "  over");
        }
    }

private:
    std::optional<double> Value(const Ratio& q) const {
        std::optional<double> a = Measured(q.A, q.Counter);
        if (q.B.empty() || !a) return a;
        std::optional<double> b = Measured(q.B, q.Counter);
        if (!b) return std::nullopt;
        return *a / *b;
    }
    // The benchmark's time, or its counter of that name.
    std::optional<double> Measured(const std::string& benchmark, const std::string& counter) const {
        if (counter.empty()) {
            auto t = times_.find(benchmark);
            if (t == times_.end()) return std::nullopt;
            return Median(t->second);
        }
        auto c = counters_.find({benchmark, counter});
        if (c == counters_.end()) return std::nullopt;
        return Median(c->second);
    }
    static double Seconds(benchmark::TimeUnit unit) {
        switch (unit) {
            case benchmark::kNanosecond: return 1e-9;
            case benchmark::kMicrosecond: return 1e-6;
            case benchmark::kMillisecond: return 1e-3;
            default: return 1;
        }
    }
    std::map<std::string, std::vector<double>> times_;
    std::map<std::pair<std::string, std::string>, std::vector<double>> counters_;  // benchmark and counter
};

}  // namespace

bool AddRatio(std::string label, std::string a, std::string b, double limit) {
    Ratios().push_back({std::move(label), std::move(a), std::move(b), limit, ""});
    return true;
}

bool AddCounterRatio(std::string label, std::string a, std::string b, std::string counter, double limit) {
    Ratios().push_back({std::move(label), std::move(a), std::move(b), limit, std::move(counter)});
    return true;
}

double PairTimer::Seconds(int side) const {
    double total = 0;
    for (double t : rounds_[static_cast<std::size_t>(side)]) total += t;
    return total;
}

double PairTimer::Ratio(int a, int b) const {
    const std::vector<double>&top = rounds_[static_cast<std::size_t>(a)],
          &bottom = rounds_[static_cast<std::size_t>(b)];
    std::vector<double> ratios;
    for (std::size_t i = 0; i < std::min(top.size(), bottom.size()); ++i) ratios.push_back(top[i] / bottom[i]);
    return ratios.empty() ? 0 : Median(std::move(ratios));
}

bool AddPairedRatio(std::string label, std::string name, double limit, std::string counter) {
    Ratios().push_back({std::move(label), std::move(name), "", limit, std::move(counter)});
    return true;
}

}  // namespace hd

int main(int argc, char** argv) {
    // --window=WxH: the size of the drawn frames (1280x720 unless given); --accelerated: drawn
    // in a window through SDL's accelerated renderer (the Screen benchmarks need it).
    for (int i = 1; i < argc;) {
        bool ours = std::sscanf(argv[i], "--window=%dx%d", &hd::BenchWorld::Width, &hd::BenchWorld::Height) == 2 ||
                    (std::strcmp(argv[i], "--accelerated") == 0 && (hd::BenchWorld::Accelerated = true));
        if (!ours) {
            ++i;
            continue;
        }
        std::copy(argv + i + 1, argv + argc, argv + i);
        --argc;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    hd::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
