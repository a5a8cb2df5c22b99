// Drawing a frame through the engine against replaying its record, by the same blitter (the
// engine's own overhead) and through SDL's software renderer (what the blitter gains): a
// late-game frame of an autoplayed run and a crowd of visible zombies; and a crowd that is
// mostly out of view against the same zombies in view alone.
#include <benchmark/benchmark.h>

#include <vector>

#include "BenchWorld.h"
#include "Ratios.h"
#include "platform/random/Random.h"
#include "platform/render/Camera.h"
#include "platform/render/DrawRecord.h"
#include "platform/render/SdlColor.h"
#include "platform/render/SoftwareBlit.h"
#include "run/PlayerMovementNew.h"

namespace hd {
namespace {

// Both replays draw in output pixels at scale 1 over the whole output, where the blitter's jobs
// place their copies. Under the device's scale (2/3 at 1280x720) SDL's software renderer would
// turn each copy at its size in logical units and then scale the result down to the output:
// about twice the work of the same copy in whole pixels, which is not the blitter's work.
void WholePixels(SDL_Renderer* sdl) {
    SDL_RenderSetScale(sdl, 1, 1);
    SDL_RenderSetViewport(sdl, nullptr);
}

// The device's own start of a frame: one clear to the background.
void ClearScreen(SDL_Renderer* sdl) {
    SDL_RenderSetClipRect(sdl, nullptr);
    SDL_Color bg = ToSdl(Renderer::Background);
    SDL_SetRenderDrawColor(sdl, bg.r, bg.g, bg.b, 255);
    SDL_RenderClear(sdl);
    SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
}

// The clip that the blitter gets with each copy, set for SDL where it changes.
class PixelClip {
public:
    explicit PixelClip(SDL_Renderer* sdl) : sdl_(sdl) {}
    void Set(const SDL_Rect& clip) {
        if (set_ && SDL_RectEquals(&clip, &clip_)) return;
        SDL_RenderSetClipRect(sdl_, &clip);
        clip_ = clip;
        set_ = true;
    }

private:
    SDL_Renderer* sdl_;
    SDL_Rect clip_{};
    bool set_ = false;
};

// The recorded calls in order: copies and fills by `copy`, batches and clips through SDL.
template <class F>
void Replay(SDL_Renderer* sdl, const std::vector<DrawRecord>& frame, F&& copy) {
    WholePixels(sdl);
    ClearScreen(sdl);
    PixelClip clip(sdl);
    for (const DrawRecord& r : frame) {
        switch (r.What) {
            case DrawRecord::Kind::Copy:
            case DrawRecord::Kind::Fill:
                clip.Set(r.Blitted.Clip);
                copy(r);
                break;
            case DrawRecord::Kind::Geometry:
                SDL_RenderGeometry(sdl, r.Texture, r.Vertices.data(), static_cast<int>(r.Vertices.size()),
                                   r.Indices.data(), static_cast<int>(r.Indices.size()));
                break;
            case DrawRecord::Kind::Clip:
                clip.Set(r.Blitted.Clip);
                break;
        }
    }
    SDL_RenderPresent(sdl);
}

// Every copy through SDL's software renderer, the same rectangles in the same whole pixels as
// the blitter's: what a hand-written drawing of the same sprites with SDL alone would do.
void ReplayBySdl(SDL_Renderer* sdl, const std::vector<DrawRecord>& frame) {
    Replay(sdl, frame, [sdl](const DrawRecord& r) {
        const BlitJob& job = r.Blitted;
        if (r.What == DrawRecord::Kind::Fill) {
            SDL_SetRenderDrawColor(sdl, job.Tint.r, job.Tint.g, job.Tint.b, job.Tint.a);
            SDL_RenderFillRect(sdl, &job.Dst);
            return;
        }
        SDL_SetTextureColorMod(r.Texture, job.Tint.r, job.Tint.g, job.Tint.b);
        SDL_SetTextureAlphaMod(r.Texture, job.Tint.a);
        int flip = (job.Mirror ? SDL_FLIP_HORIZONTAL : 0) | (job.Flip ? SDL_FLIP_VERTICAL : 0);
        SDL_RenderCopyEx(sdl, r.Texture, &job.Src, &job.Dst, job.Angle, nullptr, static_cast<SDL_RendererFlip>(flip));
    });
}

// The very copies the engine made, by the same blitter: what is left is the engine's own work.
// Out of line, so that an instruction count of the blitter's work per frame can name it.
[[gnu::noinline]] void ReplayByBlitter(SDL_Renderer* sdl, SDL_Surface* target, const std::vector<DrawRecord>& frame) {
    Replay(sdl, frame, [sdl, target](const DrawRecord& r) {
        SDL_RenderFlush(sdl);
        const BlitJob& job = r.Blitted;
        if (r.What == DrawRecord::Kind::Fill) {
            Fill(job.Dst, job.Tint, job.Clip, target);
        } else {
            Blit(job, target);
        }
    });
}

// The device's batches from its logical units (under its scale and viewport) to output pixels.
void BatchesInPixels(SDL_Renderer* sdl, std::vector<DrawRecord>& frame) {
    float sx = 1, sy = 1;
    SDL_RenderGetScale(sdl, &sx, &sy);
    // SDL gives the viewport in the units of the scale in force.
    SDL_RenderSetScale(sdl, 1, 1);
    SDL_Rect viewport;
    SDL_RenderGetViewport(sdl, &viewport);
    for (DrawRecord& r : frame) {
        for (SDL_Vertex& v : r.Vertices) {
            v.position = {static_cast<float>(viewport.x) + v.position.x * sx,
                          static_cast<float>(viewport.y) + v.position.y * sy};
        }
    }
}

// The engine's frame as the replays draw it.
std::vector<DrawRecord> CaptureFrame(BenchWorld& w) {
    std::vector<DrawRecord> frame;
    w.device.Capture(&frame);
    w.Draw();
    w.device.Capture(nullptr);
    BatchesInPixels(w.device.Sdl(), frame);
    return frame;
}

// Records that are drawing calls (the device's count), or -1 when a copy was not the blitter's.
int DrawCalls(const std::vector<DrawRecord>& frame) {
    int calls = 0;
    for (const DrawRecord& r : frame) {
        if (r.What == DrawRecord::Kind::Copy && !r.Blitted.Image) return -1;
        calls += r.What != DrawRecord::Kind::Clip;
    }
    return calls;
}

enum Side { Engine, Blitter, SdlSoftware, Sides };

// Frames drawn until the text cache has warmed every font and glyph it will, which it does a
// little at the end of each frame: the engine's side would pay for it, the replays not.
void WarmText(BenchWorld& w) {
    constexpr int MostFrames = 10000;
    for (int i = 0; i < MostFrames && w.device.TextWarming(); ++i) w.Draw();
}

// The engine's frame and the two replays of its record, a frame of each in turn (which goes
// first rotates). The engine's every frame must make as many drawing calls as the record.
void DrawInTurn(benchmark::State& state, BenchWorld& w) {
    WarmText(w);
    std::vector<DrawRecord> frame = CaptureFrame(w);
    int calls = DrawCalls(frame);
    if (calls < 0) return state.SkipWithError("a copy of the frame went past the blitter");
    PairTimer timer(Sides);
    auto draw = [&](int side) {
        timer.Time(side, [&] {
            if (side == Engine) w.Draw();
            if (side == Blitter) ReplayByBlitter(w.device.Sdl(), w.device.HeadlessSurface(), frame);
            if (side == SdlSoftware) ReplayBySdl(w.device.Sdl(), frame);
        });
    };
    int round = 0;
    for (auto _ : state) {
        for (int k = 0; k < Sides; ++k) draw((round + k) % Sides);
        ++round;
        if (w.device.LastStats().DrawCalls != calls) return state.SkipWithError("the engine drew another scene");
    }
    auto perFrame = [&](Side side) { return timer.Seconds(side) / round * 1e6; };
    state.counters["draw_calls"] = calls;
    state.counters["engine_us"] = perFrame(Engine);
    state.counters["blitter_us"] = perFrame(Blitter);
    state.counters["sdl_us"] = perFrame(SdlSoftware);
    state.counters["overhead"] = timer.Ratio(Engine, Blitter);
    state.counters["gain"] = timer.Ratio(Blitter, SdlSoftware);
}

void LateGame(benchmark::State& state) {
    BenchWorld& w = BenchWorld::Shared();
    w.PlayFor(BenchWorld::LateGameSeconds, BenchWorld::LateGameSeed);
    DrawInTurn(state, w);
}

Rect View() { return Camera::Main()->WorldView(); }

// Three hundred zombies, all in view, and no coin (the quiet run's zombies drop none).
void Crowd(benchmark::State& state) {
    BenchWorld& w = BenchWorld::Shared();
    w.QuietRun();
    w.FillZombies(0);
    w.AddZombies(300, View());
    w.Logic();
    state.counters["coins"] = static_cast<double>(w.Coins());
    DrawInTurn(state, w);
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

BENCHMARK(LateGame)->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK(Crowd)->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK(Culled)->MinTime(2)->Unit(benchmark::kMillisecond);

// The overhead compares the same work; the gain is what the blitter saves against SDL.
const bool ratios = AddPairedRatio("late-game frame, engine vs its copies replayed", "LateGame", 1.15, "overhead") &&
                    AddPairedRatio("late-game copies, blitter vs SDL software", "LateGame", 1, "gain") &&
                    AddPairedRatio("300 zombies in view, engine vs its copies replayed", "Crowd", 1.15, "overhead") &&
                    AddPairedRatio("300 zombies in view, blitter vs SDL software", "Crowd", 1, "gain") &&
                    AddPairedRatio("50 in view among 2950 hidden vs alone", "Culled", 1.05);

}  // namespace
}  // namespace hd
