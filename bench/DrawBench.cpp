// Drawing a frame through the engine against replaying the same SDL calls by hand: a late-game
// frame of an autoplayed run, a crowd of visible zombies, and a crowd that is mostly out of view.
#include <benchmark/benchmark.h>

#include <vector>

#include "BenchWorld.h"
#include "Ratios.h"
#include "platform/random/Random.h"
#include "platform/render/Camera.h"
#include "platform/render/DrawRecord.h"
#include "platform/render/ScreenShape.h"
#include "run/PlayerMovementNew.h"

namespace hd {
namespace {

constexpr double LateGameSeconds = 180;
constexpr uint64_t LateGameSeed = 3;

// The SDL calls of one frame straight from the record: what any hand-written drawing of the
// same sprites with the same textures would have to do.
void Replay(SDL_Renderer* sdl, const std::vector<DrawRecord>& frame) {
    SDL_RenderSetClipRect(sdl, nullptr);
    SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
    SDL_RenderClear(sdl);
    SDL_Color bg = {23, 41, 26, 255};
    SDL_SetRenderDrawColor(sdl, bg.r, bg.g, bg.b, 255);
    SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_NONE);
    Vec2 screen = ScreenShape::Current().Size;
    SDL_FRect all{0, 0, screen.x, screen.y};
    SDL_RenderFillRectF(sdl, &all);
    SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
    for (const DrawRecord& r : frame) {
        switch (r.What) {
            case DrawRecord::Kind::Copy:
                SDL_SetTextureColorMod(r.Texture, r.Tint.r, r.Tint.g, r.Tint.b);
                SDL_SetTextureAlphaMod(r.Texture, r.Tint.a);
                SDL_RenderCopyExF(sdl, r.Texture, &r.Src, &r.Dst, r.Angle, nullptr, r.Flip);
                break;
            case DrawRecord::Kind::Fill:
                SDL_SetRenderDrawColor(sdl, r.Tint.r, r.Tint.g, r.Tint.b, r.Tint.a);
                SDL_RenderFillRectF(sdl, &r.Dst);
                break;
            case DrawRecord::Kind::Geometry:
                SDL_RenderGeometry(sdl, r.Texture, r.Vertices.data(), static_cast<int>(r.Vertices.size()),
                                   r.Indices.data(), static_cast<int>(r.Indices.size()));
                break;
            case DrawRecord::Kind::Clip:
                SDL_RenderSetClipRect(sdl, SDL_RectEmpty(&r.Src) ? nullptr : &r.Src);
                break;
        }
    }
    SDL_RenderPresent(sdl);
}

std::vector<DrawRecord> CaptureFrame(BenchWorld& w) {
    std::vector<DrawRecord> frame;
    w.device.Capture(&frame);
    w.Draw();
    w.device.Capture(nullptr);
    return frame;
}

void CountCalls(benchmark::State& state, const std::vector<DrawRecord>& frame) {
    state.counters["sdl_calls"] = static_cast<double>(frame.size());
}

// Engine and replay of one scene, timed in the same way.
void DrawBoth(benchmark::State& state, BenchWorld& w, bool engine) {
    std::vector<DrawRecord> frame = CaptureFrame(w);
    CountCalls(state, frame);
    for (auto _ : state) {
        if (engine) {
            w.Draw();
        } else {
            Replay(w.device.Sdl(), frame);
        }
    }
}

void LateGame(benchmark::State& state) {
    BenchWorld& w = BenchWorld::Shared();
    w.PlayFor(LateGameSeconds, LateGameSeed);
    DrawBoth(state, w, state.range(0) == 1);
}

Rect View() { return Camera::Main()->WorldView(); }

// Three hundred zombies, all in view.
void Crowd(benchmark::State& state) {
    BenchWorld& w = BenchWorld::Shared();
    w.QuietRun();
    w.FillZombies(0);
    w.AddZombies(300, View());
    w.Logic();
    DrawBoth(state, w, state.range(0) == 1);
}

constexpr std::size_t InView = 50, Hidden = 2950;

// Hidden zombies just below and just right of the view.
void AddHidden(BenchWorld& w, Rect v) {
    w.AddZombies(Hidden / 2, {v.x, v.y + v.h + 1, v.w, 1.5f});
    w.AddZombies(Hidden - Hidden / 2, {v.x + v.w + 1, v.y, 1.5f, v.h});
}

// Fifty zombies in view drawn among 2950 just out of it and alone, a frame of each in turn.
// The zombies stand still (the run is paused), so that the fifty stay as they are.
void Culled(benchmark::State& state) {
    BenchWorld& w = BenchWorld::Shared();
    w.QuietRun();
    w.FillZombies(0);
    w.Run().Paused = true;
    Rect v = View();
    Random::Seed(5);
    w.AddZombies(InView, {v.x + 1, v.y + 1, v.w - 2, v.h - 2});
    w.Logic();
    PairTimer timer;
    auto draw = [&](int side) { timer.Time(side, [&] { w.Draw(); }); };
    // Each side's frame follows a logic frame, so that both start from caches alike.
    for (auto _ : state) {
        AddHidden(w, v);
        w.Logic();
        draw(0);
        w.FillZombies(InView);
        w.Logic();
        draw(1);
    }
    w.Run().Paused = false;
    state.counters["ratio"] = timer.Ratio();
    state.counters["alone_us"] = timer.Seconds(1) / static_cast<double>(state.iterations()) * 1e6;
}

BENCHMARK(LateGame)->ArgName("engine")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(Crowd)->ArgName("engine")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(Culled)->MinTime(2)->Unit(benchmark::kMillisecond);

const bool ratios = AddRatio("late-game frame, engine vs raw SDL", "LateGame/engine:1", "LateGame/engine:0", 1.15) &&
                    AddRatio("300 zombies in view, engine vs raw SDL", "Crowd/engine:1", "Crowd/engine:0", 1.15) &&
                    AddPairedRatio("50 in view among 2950 hidden vs alone", "Culled", 1.05);

}  // namespace
}  // namespace hd
