// Start-up order: SDL, world, physics, audio, drawing, assets, services, content, first scene.
#include "app/GameApp.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>

#include <unistd.h>

#include "app/Autoplay.h"
#include "content/ContentLibrary.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioLibrary.h"
#include "platform/input/EventPump.h"
#include "platform/input/ScriptPlayer.h"
#include "platform/physics/Physics.h"
#include "platform/random/Random.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/Renderer.h"
#include "platform/render/SpriteLibrary.h"
#include "platform/services/CompletionQueue.h"
#include "platform/services/LocalServices.h"
#include "platform/services/ServicesOverlay.h"
#include "platform/storage/FileStore.h"
#include "platform/trace/Trace.h"
#include "platform/ui/UiSystem.h"
#include "profile/PlayerSaveFormat.h"
#include "profile/SaveAndLoad.h"
#include "profile/ServicesCatalogue.h"
#include "run/PlayerMovementNew.h"

namespace hd {

struct GameApp::Parts {
    World world;
    Physics physics;
    AudioDevice audio;
    RenderDevice device;
    std::unique_ptr<Renderer> renderer;
    UiSystem ui;
    CompletionQueue completions;
    std::unique_ptr<LocalServices> services;
    std::unique_ptr<ServicesOverlay> overlay;
    std::unique_ptr<ContentLibrary> content;
    std::unique_ptr<EventPump> events;
    std::unique_ptr<ScriptPlayer> script;
    std::unique_ptr<Autoplay> autoplay;
    int64_t frames = 0;
    double nextStats = 0;
    std::vector<float> frameMs;  // work time of each frame since the last stats reading
    std::ofstream frameTimes;     // every frame's work time, for comparing runs frame by frame
    std::chrono::steady_clock::time_point lastFrame;
    std::chrono::steady_clock::time_point leavingSince;
};

namespace {

using WallClock = std::chrono::steady_clock;

double SecondsSince(WallClock::time_point t) { return std::chrono::duration<double>(WallClock::now() - t).count(); }

// Leaving the game or the app going away: pause a running run and keep the profile.
void OnAppLeaving() {
    PlayerMovementNew::PauseForApp();
    SaveAndLoad::SaveForExit();
}

// Resident set size from /proc (0 where there is none).
int64_t ResidentKb() {
    long pages = 0, resident = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm) return 0;
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
    return static_cast<int64_t>(resident) * ::sysconf(_SC_PAGESIZE) / 1024;
}

float Percentile(std::vector<float>& values, double share) {
    if (values.empty()) return 0;
    auto at = values.begin() + static_cast<std::ptrdiff_t>(share * static_cast<double>(values.size() - 1));
    std::nth_element(values.begin(), at, values.end());
    return *at;
}

// A reading of the scene population, memory and frame times once a game-clock minute.
void EmitStatsWhenDue(World& world, double& next, std::vector<float>& frameMs) {
    constexpr double Period = 60.0;
    if (world.GameClock().Time() < next + Period) return;
    next += Period;
    Trace::Emit("stats", {{"objects", world.ObjectCount()},
                          {"rss_kb", ResidentKb()},
                          {"frame_ms_p50", Trace::Float(Percentile(frameMs, 0.50))},
                          {"frame_ms_p90", Trace::Float(Percentile(frameMs, 0.90))},
                          {"frame_ms_p99", Trace::Float(Percentile(frameMs, 0.99))}});
    frameMs.clear();
}

}  // namespace

GameApp::GameApp(Options options) : options_(std::move(options)) {}

GameApp::~GameApp() {
    // Sounds go before the mixer that played them.
    AudioLibrary::Unload();
    if (parts_) {
        parts_->world.RemoveSystem(parts_->renderer.get());
        parts_.reset();
    }
    SaveAndLoad::Services = nullptr;
    Trace::CloseFile();
    TTF_Quit();
    IMG_Quit();
    SDL_Quit();
}

bool GameApp::Start(std::string& error) {
    if (options_.Headless) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("cannot start SDL: ") + SDL_GetError();
        return false;
    }
    IMG_Init(IMG_INIT_PNG);
    TTF_Init();
    Random::Seed(options_.Seed ? *options_.Seed : std::random_device{}());
    if (!options_.TraceFile.empty() && !Trace::OpenFile(options_.TraceFile)) {
        error = "cannot write trace file '" + options_.TraceFile + "'";
        return false;
    }
    std::string dataDir = options_.DataDir.empty() ? DefaultDataFolder() : options_.DataDir;
    if (!EnsureFolder(dataDir)) {
        error = "cannot use data folder '" + dataDir + "'";
        return false;
    }
    SaveAndLoad::DataFolder = dataDir;

    parts_ = std::make_unique<Parts>();
    Parts& p = *parts_;
    if (!options_.FrameTimesFile.empty()) {
        p.frameTimes.open(options_.FrameTimesFile);
        if (!p.frameTimes) {
            error = "cannot write frame-times file '" + options_.FrameTimesFile + "'";
            return false;
        }
        p.frameTimes.setf(std::ios::fixed);
        p.frameTimes.precision(3);
    }
    p.world.GameClock().SetFixedStep(options_.FixedDt);
    bool silent = options_.Headless || options_.Mute;
    p.audio.Open(silent);
    RenderOptions render;
    render.Headless = options_.Headless;
    render.Width = options_.WindowWidth;
    render.Height = options_.WindowHeight;
    render.Fullscreen = options_.Fullscreen;
    if (!p.device.Open(render)) {
        error = std::string("cannot open a renderer: ") + SDL_GetError();
        return false;
    }
    p.renderer = std::make_unique<Renderer>(p.device);
    p.renderer->AddScreenLayer(0, [](Painter& painter) { UiSystem::Paint(painter); });
    SpriteLibrary::Load(std::string(HD_ASSET_DIR) + "/sprites/manifest.json", &p.device);
    AudioLibrary::Load(HD_ASSET_DIR, !silent);

    std::string db = options_.ServicesDb.empty() ? dataDir + "/services.sqlite" : options_.ServicesDb;
    p.services = std::make_unique<LocalServices>(db, p.completions, options_.ServicesLatency, options_.OfflineServices);
    p.services->SetCatalogue(AchievementCatalogue());
    p.services->SetBoards(BoardCatalogue());
    SaveAndLoad::Services = p.services.get();

    p.content = std::make_unique<ContentLibrary>();
    p.content->RegisterScenes(p.world);
    if (!options_.InputFile.empty()) {
        auto blocks = ScriptPlayer::ParseFile(options_.InputFile, error);
        if (!blocks) return false;
        p.script = std::make_unique<ScriptPlayer>(p.world, std::move(*blocks),
                                                  [&device = p.device](const std::string& file) { device.RequestScreenshot(file); });
        p.world.AddSystem(p.script.get());
    }
    if (options_.Autoplay) {
        p.autoplay = std::make_unique<Autoplay>(p.world);
        p.world.AddSystem(p.autoplay.get());
    }
    p.overlay = std::make_unique<ServicesOverlay>(p.world, *p.services);
    p.world.AddSystem(p.overlay.get());
    p.world.AddSystem(&p.ui);
    p.world.AddSystem(&p.completions);
    p.world.AddSystem(p.renderer.get());
    if (!options_.Headless) {
        p.events = std::make_unique<EventPump>(p.world.GetInput(), p.device,
                                               AppEventHandlers{[&w = p.world] { w.Quit(); }, OnAppLeaving, OnAppLeaving});
    }
    p.world.LoadSceneNow(0);
    return true;
}

void GameApp::PlayFrame() {
    Parts& p = *parts_;
    if (p.events) p.events->Pump();
    auto now = WallClock::now();
    p.world.Frame(std::chrono::duration<double>(now - p.lastFrame).count());
    p.lastFrame = now;
    p.frameMs.push_back(static_cast<float>(SecondsSince(now) * 1000));
    if (p.frameTimes.is_open()) p.frameTimes << p.frameMs.back() << '\n';
    EmitStatsWhenDue(p.world, p.nextStats, p.frameMs);
    if (options_.Frames > 0 && ++p.frames >= options_.Frames) p.world.Quit();
}

void GameApp::BeginLeaving() {
    Parts& p = *parts_;
    if (p.script && !p.script->Error().empty()) {
        std::fprintf(stderr, "harrowdusk: %s\n", p.script->Error().c_str());
        exitStatus_ = 2;
        phase_ = Phase::Done;
        return;
    }
    p.world.GetInput().ReleaseAll();
    SaveAndLoad::SaveForExit();
    p.leavingSince = p.lastFrame = WallClock::now();
    phase_ = Phase::Leaving;
}

// The world keeps running while a cloud write is on its way, up to a bound, so that it lands.
void GameApp::LeaveFrame() {
    constexpr double MaxWaitSeconds = 2.0;
    Parts& p = *parts_;
    SaveAndLoad* keeper = SaveAndLoad::SaL.Get();
    if (!keeper || !keeper->CloudWriteInFlight() || SecondsSince(p.leavingSince) >= MaxWaitSeconds) {
        Finish();
        phase_ = Phase::Done;
        return;
    }
    auto now = WallClock::now();
    p.world.Frame(std::chrono::duration<double>(now - p.lastFrame).count());
    p.lastFrame = now;
}

void GameApp::Finish() {
    Parts& p = *parts_;
    if (!options_.ScreenshotFile.empty()) {
        // One more frame, drawn with the screenshot taken before it is shown.
        p.device.RequestScreenshot(options_.ScreenshotFile);
        p.world.Frame(0);
    }
    if (!options_.DumpProfileFile.empty() && SaveAndLoad::SaL) {
        std::ofstream dump(options_.DumpProfileFile);
        dump << WritePlayerSaveJson(SaveAndLoad::SaL->RecordFromProfile()) << "\n";
    }
    Trace::Emit("quit");
}

bool GameApp::Launch() {
    std::string error;
    if (!Start(error)) {
        std::fprintf(stderr, "harrowdusk: %s\n", error.c_str());
        exitStatus_ = 2;
        phase_ = Phase::Done;
        return false;
    }
    parts_->lastFrame = WallClock::now();
    return true;
}

void GameApp::EnterBackground() { OnAppLeaving(); }

const RenderDevice* GameApp::Device() const { return parts_ ? &parts_->device : nullptr; }

bool GameApp::Step() {
    if (phase_ == Phase::Playing && parts_->world.QuitRequested()) BeginLeaving();
    switch (phase_) {
    case Phase::Playing: PlayFrame(); break;
    case Phase::Leaving: LeaveFrame(); break;
    case Phase::Done: break;
    }
    return phase_ != Phase::Done;
}

int GameApp::Run() {
    if (!Launch()) return exitStatus_;
    while (Step()) {
    }
    return exitStatus_;
}

}  // namespace hd
