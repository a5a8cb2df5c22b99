// Per-frame logic and drawing of the run scene with N zombies.
#include <benchmark/benchmark.h>

#include "BenchWorld.h"
#include "run/PlayerMovementNew.h"

namespace hd {
namespace {

BenchWorld& Shared() {
    static BenchWorld world;
    return world;
}

// The field is laid out afresh every second of game time, before the zombies bunch up on
// the character; the first frame of a layout (clones not yet started) is not timed.
void RunLogic(benchmark::State& state) {
    BenchWorld& w = Shared();
    auto n = static_cast<std::size_t>(state.range(0));
    int frame = 0;
    for (auto _ : state) {
        if (frame++ % 60 == 0) {
            state.PauseTiming();
            w.FillZombies(0);
            w.Logic();
            w.FillZombies(n);
            w.Logic();
            state.ResumeTiming();
        }
        w.Logic();
    }
    state.counters["ns_per_zombie"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void RunDraw(benchmark::State& state) {
    BenchWorld& w = Shared();
    w.FillZombies(static_cast<std::size_t>(state.range(0)));
    w.Logic();
    for (auto _ : state) w.Draw();
}

BENCHMARK(RunLogic)->Arg(100)->Arg(300)->Arg(1000)->Arg(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(RunDraw)->Arg(100)->Arg(300)->Arg(1000)->Arg(3000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace hd

BENCHMARK_MAIN();
