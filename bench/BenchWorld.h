// The run scene, headless, with pixels and a software renderer, for benchmarks.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/GameAssembly.h"

namespace hd {

class PlayerMovementNew;
class Coin;

// SDL's video on the dummy driver, images and text: up before the assembly opens its device.
struct HeadlessVideo {
    HeadlessVideo();
};

// A data folder of the process's own, empty at the start and removed at the exit, so that every
// benchmark process plays a new profile: what an earlier one saved (its runs, which end the
// first run's hints; its best time) would change what later ones draw.
struct FreshDataFolder {
    FreshDataFolder();
    ~FreshDataFolder();
    FreshDataFolder(const FreshDataFolder&) = delete;
    FreshDataFolder& operator=(const FreshDataFolder&) = delete;
    std::filesystem::path Path;
};

// The game as the app assembles it, drawn only when a benchmark asks, without services.
class BenchWorld : private HeadlessVideo, private FreshDataFolder, public GameAssembly {
public:
    // The one world of the benchmark process: a world must be the current one while it runs.
    static BenchWorld& Shared();
    // The size of the drawn frames, and whether they go to a window through SDL's accelerated
    // renderer instead of the off-screen target; set before the first Shared().
    static inline int Width = 1280, Height = 720;
    static inline bool Accelerated = false;

    BenchWorld();

    // The autoplayed run that the draw benchmarks show and whose obstacles the quiet run has.
    static constexpr double LateGameSeconds = 180;
    static constexpr uint64_t LateGameSeed = 3;

    // A fresh run in which zombies neither spawn, drop coins nor end it and nothing new is
    // placed, with the obstacles and scenery of the late-game run at their places about the
    // character. Kept until PlayFor, or until coins or effects are added, which the next
    // benchmark would otherwise find there.
    void QuietRun();
    // A fresh ordinary run played by the autoplayer for `seconds` of game time, undrawn; kept
    // when the world already holds that very run, so that interleaved benchmarks can share it.
    void PlayFor(double seconds, uint64_t seed);
    // Keeps exactly `count` zombies on the field, between 2 and 9 units from the character and,
    // as the run places them, not on an obstacle.
    void FillZombies(std::size_t count);
    // Adds `count` zombies spread over `area` (world units), at least MinSpacing apart where
    // the area has room for that.
    static constexpr float MinSpacing = 0.105f;
    void AddZombies(std::size_t count, Rect area);
    // Keeps exactly `count` coins on the field, new ones 1.5 to 9 units from the character.
    void FillCoins(std::size_t count);
    std::size_t Coins() const;
    // Obstacles that zombies steer around, and the physics bodies there are.
    std::size_t Obstacles();
    std::size_t Bodies() const { return physics.BodyCount(); }
    // Clones the three effect templates at the intervals of their abilities in use.
    void CloneEffects();
    // One frame of logic (no drawing).
    void Logic() { world.Frame(1.0 / 60.0); }
    void Draw() { renderer->Draw(); }
    PlayerMovementNew& Run();

private:
    // An obstacle or a piece of scenery of the late-game run, relative to the character.
    struct Placed {
        const Template* Kind;
        Vec2 Offset;
        float Rotation;
    };
    void KeepObstacles();
    void PlaceObstacles();
    bool OnObstacle(Vec2 at);

    std::vector<Placed> obstacles_;
    bool quiet_ = false;
    std::optional<std::pair<double, uint64_t>> played_;
};

}  // namespace hd
