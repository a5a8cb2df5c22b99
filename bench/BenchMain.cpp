// Runs the benchmarks on the console and then prints the registered ratios of this run.
#include <benchmark/benchmark.h>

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

// CPU time, which other load on the machine disturbs less; repetitions are averaged.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
            Sum& s = times_[r.benchmark_name()];
            s.Total += r.GetAdjustedCPUTime() * Seconds(r.time_unit);
            ++s.Count;
        }
    }
    void PrintRatios() const {
        bool header = false;
        for (const Ratio& q : Ratios()) {
            auto a = times_.find(q.A), b = times_.find(q.B);
            if (a == times_.end() || b == times_.end()) continue;
            if (!header) std::printf("\n%-44s %8s %8s\n", "ratio", "value", "limit");
            header = true;
            double value = (a->second.Mean() / q.PerA) / (b->second.Mean() / q.PerB);
            std::printf("%-44s %8.3f %8.2f%s\n", q.Label.c_str(), value, q.Limit, value <= q.Limit ? "" : "  over");
        }
    }

private:
    struct Sum {
        double Total = 0;
        int Count = 0;
        double Mean() const { return Total / Count; }
    };
    static double Seconds(benchmark::TimeUnit unit) {
        switch (unit) {
            case benchmark::kNanosecond: return 1e-9;
            case benchmark::kMicrosecond: return 1e-6;
            case benchmark::kMillisecond: return 1e-3;
            default: return 1;
        }
    }
    std::map<std::string, Sum> times_;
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
