// Per-frame logic and drawing of the run scene with N zombies, and the same zombie work as a
// bare loop over plain structs, as the floor that the scene's logic is measured against.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "BenchWorld.h"
#include "Ratios.h"
#include "enemies/Zombie.h"
#include "enemies/ZombieField.h"
#include "platform/random/Random.h"
#include "platform/scene/PointGrid.h"
#include "platform/render/SpriteLibrary.h"
#include "run/PlayerMovementNew.h"

namespace hd {
namespace {

constexpr int LayoutFrames = 60;

// A fresh field of n zombies and `coins` coins, started (set up by a first frame) at the run
// time of a fresh run, so that every layout draws its speeds from the same range.
void LayOut(BenchWorld& w, std::size_t n, std::size_t coins) {
    w.FillZombies(0);
    w.Logic();
    w.Run().StartTime = static_cast<float>(Clock::Now());
    w.FillZombies(n);
    w.FillCoins(coins);
    w.Logic();
}

// The field is laid out afresh every second of game time, before the zombies bunch up on
// the character; the first frame of a layout (clones not yet started) is not timed. With
// `coins`, that many coins are kept on the field and the effect sprites of Sprint, Timepause
// and Magnet are cloned at their intervals, as those abilities do. Returns the zombies on the
// field at the start of each timed frame, summed over the frames.
double TimeFrames(benchmark::State& state, std::size_t coins) {
    BenchWorld& w = BenchWorld::Shared();
    w.QuietRun();
    auto n = static_cast<std::size_t>(state.range(0));
    int frame = 0;
    double zombieFrames = 0;
    for (auto _ : state) {
        if (frame++ % LayoutFrames == 0) {
            state.PauseTiming();
            LayOut(w, n, coins);
            state.ResumeTiming();
        }
        if (coins > 0) w.CloneEffects();
        zombieFrames += static_cast<double>(w.Run().ZombieList.size());
        w.Logic();
    }
    return zombieFrames;
}

// Time per zombie on the field, and how many there were on average: of N laid out, one that
// stands within 0.1 of another leaves the field, in the layout's first frame or as they close
// in, and the denser the field the more of them (about a quarter of 3000).
void PerZombie(benchmark::State& state, double zombieFrames) {
    state.counters["zombies"] = benchmark::Counter(zombieFrames, benchmark::Counter::kAvgIterations);
    state.counters["ns_per_zombie"] =
        benchmark::Counter(zombieFrames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// What else is on the field: the obstacles that the zombies' probes meet, their physics bodies,
// and coins.
void CountField(benchmark::State& state, BenchWorld& w) {
    state.counters["obstacles"] = static_cast<double>(w.Obstacles());
    state.counters["bodies"] = static_cast<double>(w.Bodies());
    state.counters["coins"] = static_cast<double>(w.Coins());
}

void RunLogic(benchmark::State& state) {
    PerZombie(state, TimeFrames(state, 0));
    CountField(state, BenchWorld::Shared());
}

void RunPickups(benchmark::State& state) { TimeFrames(state, 60); }

// What a zombie does in a frame, on plain data: turn, probe, step, animate, range and the
// overlap question on the same kind of grid, with the same ray casts into the same physics.
class BareField {
public:
    BareField(Vec2 character, LayerMask obstacles)
        : character_(character), obstacles_(obstacles), clip_(SpriteLibrary::FindClip("Zombie Skin 0")) {}

    // The same zombies as the run's: placement, heading and speeds copied once they are set up.
    void Copy(const ZombieField& run) {
        zombies_.clear();
        grid_.Clear();
        for (const Ref<Zombie>& listed : run) {
            const Zombie& source = *listed;
            Vec2 at = source.VarTransform->Position().XY();
            BareZombie z{at, source.VarTransform->Rotation(), source.MovementSpeed, source.TurnSpeed};
            z.Slot = grid_.Insert(at, static_cast<uint32_t>(zombies_.size()));
            zombies_.push_back(z);
        }
        listed_ = zombies_.size();
    }
    std::size_t Listed() const { return listed_; }

    void Frame(float dt) {
        for (uint32_t i = 0; i < zombies_.size(); ++i) {
            BareZombie& z = zombies_[i];
            if (!z.Listed) continue;
            Steer(z, dt);
            Animate(z, dt);
            Range(i, z);
        }
    }

private:
    struct BareZombie {
        Vec2 At;
        float Rotation, Speed, Turn;
        float AnimTime = 0;
        const Sprite* Shown = nullptr;
        int Slot = -1;
        bool Listed = true;
    };

    void Steer(BareZombie& z, float dt) const {
        float bearing = std::atan2(character_.y - z.At.y, character_.x - z.At.x) * RadToDeg;
        z.Rotation = BlendRotation(z.Rotation, bearing, z.Turn * dt);
        Vec2 forward = Rotate({1, 0}, z.Rotation);
        float probe = 10 * dt;
        Vec2 step;
        if (!Physics::RayCast(z.At, forward, probe, obstacles_)) {
            step = forward;
        } else if (Vec2 left = Rotate({0, 1}, z.Rotation); !Physics::RayCast(z.At, left, probe, obstacles_)) {
            step = left;
        } else if (!Physics::RayCast(z.At, -left, probe, obstacles_)) {
            step = -left;
        } else {
            return;
        }
        z.At = z.At + step * (z.Speed * dt);
        grid_.Move(z.Slot, z.At);
    }

    void Animate(BareZombie& z, float dt) const {
        if (!clip_ || clip_->Frames.empty()) return;
        auto count = static_cast<long long>(clip_->Frames.size());
        z.AnimTime = std::fmod(z.AnimTime + dt, static_cast<float>(count) / clip_->Fps);
        z.Shown = clip_->Frames[static_cast<std::size_t>(static_cast<long long>(z.AnimTime * clip_->Fps) % count)];
    }

    void Range(uint32_t i, BareZombie& z) {
        float d = (z.At - character_).Length();
        if (d >= PlayerMovementNew::DespawnRange) return Unlist(z);
        if (d <= 0.3f) return;
        uint32_t first = UINT32_MAX;
        grid_.ForEachNear(z.At, 0.1f, [&](Vec2 at, uint32_t j) {
            if (j != i && j < first && zombies_[j].Listed && (at - z.At).Length() < 0.1f) first = j;
        });
        if (first != UINT32_MAX) Unlist(z);
    }

    void Unlist(BareZombie& z) {
        z.Listed = false;
        grid_.Erase(z.Slot);
        --listed_;
    }

    Vec2 character_;
    LayerMask obstacles_;
    const AnimationClip* clip_;
    std::vector<BareZombie> zombies_;
    std::size_t listed_ = 0;
    mutable PointGrid<uint32_t> grid_;
};

void BareLogic(benchmark::State& state) {
    BenchWorld& w = BenchWorld::Shared();
    w.QuietRun();
    BareField field(w.Run().VarTransform->Position().XY(), w.Run().ObjectLayerMask);
    auto n = static_cast<std::size_t>(state.range(0));
    int frame = 0;
    double zombieFrames = 0;
    for (auto _ : state) {
        if (frame++ % LayoutFrames == 0) {
            state.PauseTiming();
            LayOut(w, n, 0);
            field.Copy(w.Run().ZombieList);
            state.ResumeTiming();
        }
        zombieFrames += static_cast<double>(field.Listed());
        field.Frame(1.0f / 60);
    }
    PerZombie(state, zombieFrames);
}

// The run's logic and the bare loop from the very same layouts, a frame of each in turn (which
// goes first alternates): their ratio without a slow stretch of the machine landing on one of
// the two, as it does on the separate benchmarks above.
void LogicVsBare(benchmark::State& state) {
    BenchWorld& w = BenchWorld::Shared();
    w.QuietRun();
    BareField field(w.Run().VarTransform->Position().XY(), w.Run().ObjectLayerMask);
    auto n = static_cast<std::size_t>(state.range(0));
    PairTimer timer;
    auto run = [&] { timer.Time(0, [&] { w.Logic(); }); };
    auto bare = [&] { timer.Time(1, [&] { field.Frame(1.0f / 60); }); };
    for (auto _ : state) {
        LayOut(w, n, 0);
        field.Copy(w.Run().ZombieList);
        for (int f = 0; f < LayoutFrames; ++f) {
            if (f % 2 == 0) run();
            bare();
            if (f % 2 == 1) run();
        }
    }
    double frames = static_cast<double>(state.iterations()) * LayoutFrames;
    state.counters["run_us"] = timer.Seconds(0) / frames * 1e6;
    state.counters["bare_us"] = timer.Seconds(1) / frames * 1e6;
    state.counters["ratio"] = timer.Ratio();
    CountField(state, w);
}

void RunDraw(benchmark::State& state) {
    BenchWorld& w = BenchWorld::Shared();
    w.QuietRun();
    w.FillZombies(static_cast<std::size_t>(state.range(0)));
    w.Logic();
    for (auto _ : state) w.Draw();
}

BENCHMARK(RunLogic)->Arg(100)->Arg(300)->Arg(1000)->Arg(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareLogic)->Arg(100)->Arg(300)->Arg(1000)->Arg(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(LogicVsBare)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK(RunPickups)->Arg(300)->Arg(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(RunDraw)->Arg(100)->Arg(300)->Arg(1000)->Arg(3000)->Unit(benchmark::kMicrosecond);

const bool ratios = AddCounterRatio("logic per zombie on the field, 3000 vs 300", "RunLogic/3000", "RunLogic/300",
                                    "ns_per_zombie", 1.5) &&
                    AddRatio("logic 300 zombies vs bare loop", "RunLogic/300", "BareLogic/300", 1.5) &&
                    AddPairedRatio("logic 300 zombies vs bare loop, in turn", "LogicVsBare/300", 1.5);

}  // namespace
}  // namespace hd
