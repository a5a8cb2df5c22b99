// Runs the benchmarks on the console and then prints the registered ratios of this run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "Ratios.h"

namespace hd {
namespace {

struct Ratio {
    std::string Label, A, B;
    double Limit, PerA, PerB;
};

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
        }
    }
    void PrintRatios() const {
        bool header = false;
        for (const Ratio& q : Ratios()) {
            auto a = times_.find(q.A), b = times_.find(q.B);
            if (a == times_.end() || b == times_.end()) continue;
            if (!header) std::printf("\n%-44s %8s %8s\n", "ratio", "value", "limit");
            header = true;
            double value = (Median(a->second) / q.PerA) / (Median(b->second) / q.PerB);
            std::printf("%-44s %8.3f %8.2f%s\n", q.Label.c_str(), value, q.Limit, value <= q.Limit ? "" : "  over");
        }
    }

private:
    static double Median(std::vector<double> v) {
        std::sort(v.begin(), v.end());
        std::size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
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
};

}  // namespace

bool AddRatio(std::string label, std::string a, std::string b, double limit, double perA, double perB) {
    Ratios().push_back({std::move(label), std::move(a), std::move(b), limit, perA, perB});
    return true;
}

}  // namespace hd

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    hd::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
