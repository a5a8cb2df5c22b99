// Frames drawn through SDL's accelerated renderer, the path of a player's screen: the late-game
// frame and crowds of zombies in view, each frame waited for until its pixels are there.
// Needs --accelerated and a display (a virtual one does: see README.md).
#include <benchmark/benchmark.h>

#include <set>
#include <string>
#include <vector>

#include <SDL2/SDL.h>

#include "BenchWorld.h"
#include "platform/random/Random.h"
#include "platform/render/Camera.h"
#include "platform/render/DrawRecord.h"
#include "run/PlayerMovementNew.h"

namespace hd {
namespace {

// Drawing is queued until the renderer needs its result: reading a pixel back waits for the
// whole frame.
void DrawAndWait(BenchWorld& w) {
    w.Draw();
    uint32_t pixel;
    SDL_Rect one{0, 0, 1, 1};
    SDL_RenderReadPixels(w.device.Sdl(), &one, SDL_PIXELFORMAT_ARGB8888, &pixel, sizeof pixel);
}

// What the frame's drawing calls are: on this path every quad of the atlas goes into a batch
// (a run of quads from one page, fills among them), so the single copies are the text blocks.
void CountCalls(benchmark::State& state, const std::vector<DrawRecord>& frame) {
    std::set<SDL_Texture*> textures;
    int batches = 0, texts = 0;
    for (const DrawRecord& r : frame) {
        if (r.What != DrawRecord::Kind::Clip && r.Texture) textures.insert(r.Texture);
        batches += r.What == DrawRecord::Kind::Geometry;
        texts += r.What == DrawRecord::Kind::Copy;
    }
    state.counters["batches"] = batches;
    state.counters["texts"] = texts;
    state.counters["textures"] = static_cast<double>(textures.size());
}

// The renderer's name, the frame's drawing calls and the textures they draw from.
bool Describe(benchmark::State& state, BenchWorld& w) {
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(w.device.Sdl(), &info);
    if (!w.device.Sdl() || w.device.HeadlessSurface() || (info.flags & SDL_RENDERER_SOFTWARE)) {
        state.SkipWithError("needs --accelerated and an accelerated renderer");
        return false;
    }
    std::vector<DrawRecord> frame;
    w.device.Capture(&frame);
    w.Draw();
    w.device.Capture(nullptr);
    state.SetLabel(info.name);
    state.counters["draw_calls"] = w.device.LastStats().DrawCalls;
    state.counters["quads"] = w.device.LastStats().Quads;
    state.counters["pages"] = w.device.PageCount();
    CountCalls(state, frame);
    return true;
}

void FrameTimes(benchmark::State& state, BenchWorld& w) {
    if (!Describe(state, w)) return;
    for (auto _ : state) DrawAndWait(w);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void ScreenLateGame(benchmark::State& state) {
    BenchWorld& w = BenchWorld::Shared();
    w.PlayFor(BenchWorld::LateGameSeconds, BenchWorld::LateGameSeed);
    FrameTimes(state, w);
}

// N zombies in view, standing (the run is paused), so that every frame shows all of them.
void ScreenCrowd(benchmark::State& state) {
    BenchWorld& w = BenchWorld::Shared();
    w.QuietRun();
    w.FillZombies(0);
    w.Logic();
    Random::Seed(7);
    w.AddZombies(static_cast<std::size_t>(state.range(0)), Camera::Main()->WorldView());
    w.Run().Paused = true;
    w.Logic();
    state.counters["zombies"] = static_cast<double>(w.Run().ZombieList.size());
    FrameTimes(state, w);
    w.Run().Paused = false;
}

// Wall time: the renderer's own threads do much of the work.
BENCHMARK(ScreenLateGame)->MinTime(2)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ScreenCrowd)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Arg(8000)
    ->MinTime(2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace hd
