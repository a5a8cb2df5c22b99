// The character is kept from dying so that every zombie stays fully active.
#include "BenchWorld.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>

#include "app/Autoplay.h"
#include "enemies/Zombie.h"
#include "pickups/Coin.h"
#include "platform/random/Random.h"
#include "platform/render/SpriteLibrary.h"
#include "run/PlayerMovementNew.h"
#include "run/SpawnedObject.h"

namespace hd {

// Sets up the one world that the benchmarks share and fills its run scene with a known load. The
// base classes bring up SDL and an empty data folder before the game is assembled on them, so
// Width, Height and Accelerated count only if set before the first call here. One autoplayed
// late-game run supplies the obstacles, which a quiet run then puts around its own character;
// zombies, coins and effects are added on top. The flags quiet_ and played_ record which run the
// world holds, so that a repeated request can skip the reload.
BenchWorld& BenchWorld::Shared() {
    static BenchWorld world;
    return world;
}

HeadlessVideo::HeadlessVideo() {
    // Has to precede SDL_Init, which picks the video driver from the environment; the 1 overrides
    // a value already set there.
    if (!BenchWorld::Accelerated) setenv("SDL_VIDEODRIVER", "dummy", 1);
    // Frames are timed as fast as they go, not at the display's rate.
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    IMG_Init(IMG_INIT_PNG);
    TTF_Init();
}

FreshDataFolder::FreshDataFolder()
    : Path(std::filesystem::temp_directory_path() / ("harrowdusk-bench-" + std::to_string(::getpid()))) {
    // A process that ended without its destructors may have left a folder under the same process
    // id.
    std::filesystem::remove_all(Path);
    std::filesystem::create_directories(Path);
}

FreshDataFolder::~FreshDataFolder() {
    std::error_code ignored;
    // The overload with an error code does not throw on a file system error, which in a destructor
    // would end the process.
    std::filesystem::remove_all(Path, ignored);
}

namespace {

AssemblyOptions Assembly(const std::filesystem::path& data) {
    AssemblyOptions options;
    options.FixedDt = 1.0 / 60.0;
    options.Drawing = AssemblyOptions::Pixels::OnRequest;
    options.Render.Headless = !BenchWorld::Accelerated;
    options.Render.Width = BenchWorld::Width;
    options.Render.Height = BenchWorld::Height;
    options.DataFolder = data.string();
    return options;
}

}  // namespace

// Bases are built in the order of their declaration, so SDL is up and the folder exists when the
// assembly receives its options.
BenchWorld::BenchWorld() : GameAssembly(Assembly(FreshDataFolder::Path)) {
    if (PixelsFailed()) throw std::runtime_error(std::string("cannot open a renderer: ") + SDL_GetError());
    // Whole pages: the replays copy from them, and no measured frame rasterises.
    SpriteLibrary::FinishRasterising();
    world.LoadSceneNow(0);
    world.Frame(0);
}

// Returns at once while the quiet run still stands, zombies of the previous benchmark included, so
// callers set the zombie count themselves.
void BenchWorld::QuietRun() {
    if (quiet_) return;
    if (obstacles_.empty()) PlayFor(LateGameSeconds, LateGameSeed);
    // The scene loaded next replaces the played run, so a later PlayFor with the same arguments
    // must play it again.
    played_.reset();
    world.LoadSceneNow(1);
    world.Frame(0);
    PlayerMovementNew& run = Run();
    run.SpawnRate = 1e9f;
    run.ObjectsList.clear();
    // Zombies drop no coin as they start: the benchmark puts the coins it wants there.
    run.CoinObject = nullptr;
    PlaceObstacles();
    // A shield without its bubble: contact never ends the run, and nothing is destroyed.
    run.AbilityNum = 4;
    run.UsingAbility = true;
    // Set last, because the PlayFor above clears it.
    quiet_ = true;
}

void BenchWorld::PlayFor(double seconds, uint64_t seed) {
    if (played_ == std::pair{seconds, seed}) return;
    played_ = {seconds, seed};
    // Seeded before the load, so that the scene's own draws from Random repeat with the seed too.
    Random::Seed(seed);
    world.LoadSceneNow(1);
    quiet_ = false;
    Autoplay player(world);
    world.AddSystem(&player);
    for (double t = 0; t < seconds; t += 1.0 / 60) Logic();
    // The autoplayer lives on this stack frame, so the world must let go of it before the return.
    world.RemoveSystem(&player);
    // The first late-game run of the process gives every quiet field its obstacles.
    if (obstacles_.empty() && played_ == std::pair{LateGameSeconds, LateGameSeed}) KeepObstacles();
}

void BenchWorld::KeepObstacles() {
    obstacles_.clear();
    Vec2 me = Run().VarTransform->Position().XY();
    for (SceneObject* root : world.Roots()) {
        if (!root->Get<SpawnedObject>() || root->Destroying()) continue;
        for (const ObstacleKind& kind : content->Run().Obstacles) {
            // A clone is traced back to its template by name; a root that matches no obstacle kind
            // is left out.
            if (kind.Made->Root().Name != root->Name) continue;
            obstacles_.push_back({kind.Made.get(), root->Trans().Position().XY() - me, root->Trans().Rotation()});
            break;
        }
    }
}

void BenchWorld::PlaceObstacles() {
    PlayerMovementNew& run = Run();
    Vec3 me = run.VarTransform->Position();
    for (const Placed& p : obstacles_) {
        // An obstacle at (12, 5) with the character at (10, 4) was kept as (2, 1); with the
        // character now at (0, 0) it stands at (2, 1).
        SceneObject& clone = world.Clone(*p.Kind, {me.x + p.Offset.x, me.y + p.Offset.y, 0}, p.Rotation);
        SpawnedObject* placed = clone.Get<SpawnedObject>();
        // Scenery is cloned but not listed, so neither Obstacles nor OnObstacle counts it.
        if (placed->ObjectSize > SpawnedObject::DecorationSize) run.SpawnedObjectsList.emplace_back(placed);
    }
}

std::size_t BenchWorld::Obstacles() { return Run().SpawnedObjectsList.size(); }

// The run's own test for a zombie's spawn point.
bool BenchWorld::OnObstacle(Vec2 at) {
    const auto& placed = Run().SpawnedObjectsList;
    return std::any_of(placed.begin(), placed.end(), [&](const Ref<SpawnedObject>& o) {
        return o && (o->Trans().Position().XY() - at).Length() < o->ObjectSize + 0.3f;
    });
}

PlayerMovementNew& BenchWorld::Run() { return *PlayerMovementNew::PlayerVar; }

void BenchWorld::FillZombies(std::size_t count) {
    PlayerMovementNew& run = Run();
    Vec3 me = run.VarTransform->Position();
    while (run.ZombieList.size() < count) {
        float angle = Random::Range(0.0f, 360.0f);
        float radius = Random::Range(2.0f, 9.0f);
        Vec2 at = Vec2{me.x, me.y} + Rotate({radius, 0}, angle);
        if (OnObstacle(at)) continue;
        SceneObject& z = world.Clone(*content->Run().Zombie, {at.x, at.y, 0}, 0);
        run.ZombieList.emplace_back(z.Get<Zombie>());
    }
    // Trims from the back, where new zombies are appended: Culled relies on this to drop its
    // hidden zombies and keep the fifty in view.
    while (run.ZombieList.size() > count) {
        Zombie* z = run.ZombieList.back().Get();
        world.Destroy(z->Object());
        run.ZombieList.Remove(*z);
    }
}

std::size_t BenchWorld::Coins() const {
    std::size_t live = 0;
    for (SceneObject* root : world.Roots()) live += root->Get<Coin>() != nullptr && !root->Destroying();
    return live;
}

void BenchWorld::FillCoins(std::size_t count) {
    std::size_t live = 0;
    for (SceneObject* root : world.Roots()) {
        if (!root->Get<Coin>() || root->Destroying()) continue;
        // With five live coins and a count of 3, the fourth and fifth go and live ends at 5, so
        // the loop below adds none.
        if (++live > count) world.Destroy(*root);
    }
    // Removing coins leaves the run quiet, so it can still be reused.
    if (count == 0) return;
    quiet_ = false;
    Vec3 me = Run().VarTransform->Position();
    for (; live < count; ++live) {
        Vec2 at = Rotate({Random::Range(1.5f, 9.0f), 0}, Random::Range(0.0f, 360.0f));
        world.Clone(*content->Run().Coin, {me.x + at.x, me.y + at.y, 0}, Random::Range(-45.0f, 45.0f));
    }
}

void BenchWorld::CloneEffects() {
    quiet_ = false;
    PlayerMovementNew& run = Run();
    uint64_t frame = Clock::FrameNumber();
    Vec3 at = run.VarTransform->Position();
    float rotation = run.VarTransform->Rotation();
    // Sprint clones every 0.1 s, Timepause and Magnet every 0.25 s (6 and 15 frames at 60 Hz).
    if (frame % 6 == 0) world.Clone(*run.SprintSprite, at, rotation);
    if (frame % 15 == 0) world.Clone(*run.TimepauseSprite, at, rotation);
    // Magnet's frames 7, 22, 37 fall between Timepause's 0, 15, 30, so the two never clone in the
    // same frame.
    if (frame % 15 == 7) world.Clone(*run.MagnetSprite, at, rotation);
}

void BenchWorld::AddZombies(std::size_t count, Rect area) {
    // A count of zero would give zero columns and a division by zero below.
    if (count == 0) return;
    PlayerMovementNew& run = Run();
    // A jittered lattice: one zombie to a cell, so that none lies within the 0.1 at which the
    // later of two would leave the field.
    auto cols = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<float>(count) * area.w / area.h)));
    // Rounded up: 300 zombies over 16 by 9 units give 24 columns and 13 rows, the last row half
    // full.
    std::size_t rows = (count + cols - 1) / cols;
    float cw = area.w / static_cast<float>(cols), ch = area.h / static_cast<float>(rows);
    // Neighbours jittered fully towards each other still keep MinSpacing: cells 0.667 wide allow
    // 0.281 each way, leaving 0.105. Narrower cells than that get no jitter.
    float jx = std::max(0.0f, cw - MinSpacing) / 2, jy = std::max(0.0f, ch - MinSpacing) / 2;
    for (std::size_t i = 0; i < count; ++i) {
        float x = area.x + (static_cast<float>(i % cols) + 0.5f) * cw + Random::Range(-jx, jx);
        float y = area.y + (static_cast<float>(i / cols) + 0.5f) * ch + Random::Range(-jy, jy);
        SceneObject& z = world.Clone(*content->Run().Zombie, {x, y, 0}, Random::Range(0.0f, 360.0f));
        run.ZombieList.emplace_back(z.Get<Zombie>());
    }
}

}  // namespace hd
