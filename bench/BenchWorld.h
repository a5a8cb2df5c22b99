// The run scene, headless, with pixels and a software renderer, for benchmarks.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "app/GameAssembly.h"

namespace hd {

class PlayerMovementNew;
class Coin;

// SDL's video on the dummy driver, images and text: up before the assembly opens its device.
struct HeadlessVideo {
    HeadlessVideo();
};

// The game as the app assembles it, drawn only when a benchmark asks, without services.
class BenchWorld : private HeadlessVideo, public GameAssembly {
public:
    // The one world of the benchmark process: a world must be the current one while it runs.
    static BenchWorld& Shared();

    BenchWorld();

    // A fresh run in which zombies neither spawn nor end it, with no obstacles: the field
    // holds what the benchmark puts there. Kept until PlayFor, or until coins or effects are
    // added, which the next benchmark would otherwise find there.
    void QuietRun();
    // A fresh ordinary run played by the autoplayer for `seconds` of game time, undrawn; kept
    // when the world already holds that very run, so that interleaved benchmarks can share it.
    void PlayFor(double seconds, uint64_t seed);
    // Keeps exactly `count` zombies on the field, between 2 and 9 units from the character.
    void FillZombies(std::size_t count);
    // Adds `count` zombies spread over `area` (world units), at least MinSpacing apart where
    // the area has room for that.
    static constexpr float MinSpacing = 0.105f;
    void AddZombies(std::size_t count, Rect area);
    // Keeps `count` coins on the field, 1.5 to 9 units from the character.
    void FillCoins(std::size_t count);
    // Clones the three effect templates at the intervals of their abilities in use.
    void CloneEffects();
    // One frame of logic (no drawing).
    void Logic() { world.Frame(1.0 / 60.0); }
    void Draw() { renderer->Draw(); }
    PlayerMovementNew& Run();

private:
    bool quiet_ = false;
    std::optional<std::pair<double, uint64_t>> played_;
};

}  // namespace hd
