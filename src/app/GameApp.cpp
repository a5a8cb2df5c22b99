// Start-up order: SDL, the data folder and its lock, the trace, the assembled game, first scene.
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

#include "app/GameAssembly.h"
#include "app/StopSignals.h"
#include "platform/input/EventPump.h"
#include "platform/input/ScriptPlayer.h"
#include "platform/render/SpriteLibrary.h"
#include "platform/storage/FileStore.h"
#include "platform/storage/FolderLock.h"
#include "platform/trace/Trace.h"
#include "profile/PlayerSaveFormat.h"
#include "profile/SaveAndLoad.h"
#include "run/PlayerMovementNew.h"

namespace hd {

// What one launch holds: the data folder's lock, the assembled game, the window's events and the
// frame timing.
struct GameApp::Session {
    FolderLock folderLock;  // first in, last out: held until the exit save is done
    std::unique_ptr<GameAssembly> game;
    std::unique_ptr<EventPump> events;
    int64_t frames = 0;
    double nextStats = 0;
    std::vector<float> frameMs;  // work time of each frame since the last stats reading
    std::ofstream frameTimes;     // every frame's work time, for comparing runs frame by frame
    std::chrono::steady_clock::time_point lastFrame;
    std::chrono::steady_clock::time_point leavingSince;
};

namespace {

using WallClock = std::chrono::steady_clock;

// After each frame's work a first start rasterises sprites no frame has drawn yet until this much
// time has passed (checked after each sprite): a 60 Hz frame on one thread has room for it.
constexpr double SpareRasterSeconds = 0.004;
// The longest the quit waits for its cloud writes, whatever else is queued.
constexpr auto LeavingWait = std::chrono::seconds(2);

double SecondsSince(WallClock::time_point t) { return std::chrono::duration<double>(WallClock::now() - t).count(); }

// Leaving the game or the app going away: pause a running run and keep the profile.
void OnAppLeaving() {
    PlayerMovementNew::PauseForApp();
    SaveAndLoad::SaveProfile();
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

// The game as the command line asks for it: always drawn (headless on a surface), the local
// services provider or a server's.
AssemblyOptions AssemblyFor(const Options& options, const std::string& dataDir) {
    AssemblyOptions assembly;
    assembly.Seed = options.Seed ? *options.Seed : std::random_device{}();
    assembly.FixedDt = options.FixedDt;
    assembly.Drawing = AssemblyOptions::Pixels::EachFrame;
    assembly.Render.Headless = options.Headless;
    assembly.Render.Width = options.WindowWidth;
    assembly.Render.Height = options.WindowHeight;
    assembly.Render.Fullscreen = options.Fullscreen;
    assembly.Sound = !options.Headless && !options.Mute;
    assembly.DataFolder = dataDir;
    assembly.CacheFolder = options.CacheDir.empty() ? dataDir : options.CacheDir;
    if (!options.ServicesUrl.empty()) {
        assembly.Http = AssemblyOptions::HttpProvider{
            {options.ServicesUrl, options.ServicesCa}, dataDir + "/services-token", options.ServicesLatency};
    } else {
        std::string db = options.ServicesDb.empty() ? dataDir + "/services.sqlite" : options.ServicesDb;
        assembly.Local = AssemblyOptions::LocalProvider{db, options.ServicesLatency, options.OfflineServices};
    }
    assembly.Autoplay = options.Autoplay;
    return assembly;
}

}  // namespace

GameApp::GameApp(Options options) : options_(std::move(options)) {}

GameApp::~GameApp() {
    session_.reset();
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
    // SDL's handlers would turn the signals into a quit event that only a window's pump reads.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    StopSignals::Install();
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("cannot start SDL: ") + SDL_GetError();
        return false;
    }
    IMG_Init(IMG_INIT_PNG);
    TTF_Init();
    std::string dataDir = options_.DataDir.empty() ? DefaultDataFolder() : options_.DataDir;
    if (!EnsureFolder(dataDir)) {
        error = "cannot use data folder '" + dataDir + "'";
        return false;
    }
    if (!options_.CacheDir.empty() && !EnsureFolder(options_.CacheDir)) {
        error = "cannot use cache folder '" + options_.CacheDir + "'";
        return false;
    }
    session_ = std::make_unique<Session>();
    Session& s = *session_;
    // Outputs are opened only by the folder's owner: a refused second instance truncates nothing.
    if (!s.folderLock.Take(dataDir, &error)) return false;
    if (!options_.TraceFile.empty() && !Trace::OpenFile(options_.TraceFile)) {
        error = "cannot write trace file '" + options_.TraceFile + "'";
        return false;
    }
    if (!options_.FrameTimesFile.empty()) {
        s.frameTimes.open(options_.FrameTimesFile);
        if (!s.frameTimes) {
            error = "cannot write frame-times file '" + options_.FrameTimesFile + "'";
            return false;
        }
        s.frameTimes.setf(std::ios::fixed);
        s.frameTimes.precision(3);
    }
    AssemblyOptions assembly = AssemblyFor(options_, dataDir);
    if (!options_.ServicesCa.empty() && !std::ifstream(options_.ServicesCa)) {
        error = "cannot read the certificate file '" + options_.ServicesCa + "'";
        return false;
    }
    if (!options_.InputFile.empty()) {
        assembly.Script = ScriptPlayer::ParseFile(options_.InputFile, &error);
        if (!assembly.Script) return false;
    }
    s.game = std::make_unique<GameAssembly>(std::move(assembly));
    if (s.game->PixelsFailed()) {
        error = std::string("cannot open a renderer: ") + SDL_GetError();
        return false;
    }
    // A frame waiting for a late answer ends at a stop signal; the quit then bounds the waits.
    s.game->completions.BoundWaits(std::nullopt, StopSignals::Received);
    if (!options_.Headless) {
        s.events = std::make_unique<EventPump>(s.game->world.GetInput(), s.game->device,
                                               AppEventHandlers{[&w = s.game->world] { w.Quit(); }, OnAppLeaving, OnAppLeaving});
    }
    s.game->world.LoadSceneNow(0);
    return true;
}

void GameApp::PlayFrame() {
    Session& s = *session_;
    if (s.events) s.events->Pump();
    auto now = WallClock::now();
    s.game->world.Frame(std::chrono::duration<double>(now - s.lastFrame).count());
    s.lastFrame = now;
    s.frameMs.push_back(static_cast<float>(SecondsSince(now) * 1000));
    if (s.frameTimes.is_open()) s.frameTimes << s.frameMs.back() << '\n';
    SpriteLibrary::RasteriseFor(SpareRasterSeconds);
    EmitStatsWhenDue(s.game->world, s.nextStats, s.frameMs);
    if (options_.Frames > 0 && ++s.frames >= options_.Frames) s.game->world.Quit();
    if (StopSignals::Received()) s.game->world.Quit();
}

void GameApp::BeginLeaving() {
    Session& s = *session_;
    if (s.game->script && !s.game->script->Error().empty()) {
        std::fprintf(stderr, "harrowdusk: %s\n", s.game->script->Error().c_str());
        exitStatus_ = 2;
        phase_ = Phase::Done;
        return;
    }
    s.game->world.GetInput().ReleaseAll();
    SaveAndLoad::SaveProfile();
    s.leavingSince = s.lastFrame = WallClock::now();
    s.game->completions.BoundWaits(s.leavingSince + LeavingWait, nullptr);
    phase_ = Phase::Leaving;
}

// The world keeps running while a cloud write is on its way, up to a bound, so that it lands.
void GameApp::LeaveFrame() {
    Session& s = *session_;
    SaveAndLoad* keeper = SaveAndLoad::SaL.Get();
    if (!keeper || !keeper->CloudWriteInFlight() || WallClock::now() >= s.leavingSince + LeavingWait) {
        std::string failure = Finish();
        if (!failure.empty()) {
            std::fprintf(stderr, "harrowdusk: %s\n", failure.c_str());
            exitStatus_ = 2;
        }
        phase_ = Phase::Done;
        return;
    }
    auto now = WallClock::now();
    s.game->world.Frame(std::chrono::duration<double>(now - s.lastFrame).count());
    s.lastFrame = now;
}

std::string GameApp::Finish() {
    Session& s = *session_;
    SaveAndLoad::SayUnansweredWrites();
    if (!options_.ScreenshotFile.empty()) {
        // One more frame, drawn with the screenshot taken before it is shown.
        s.game->device.RequestScreenshot(options_.ScreenshotFile);
        s.game->world.Frame(0);
    }
    std::string failure;
    if (!options_.DumpProfileFile.empty() && SaveAndLoad::SaL) {
        std::ofstream dump(options_.DumpProfileFile);
        dump << WritePlayerSaveJson(SaveAndLoad::SaL->RecordFromProfile()) << "\n";
        if (!dump.flush()) failure = "cannot write profile dump '" + options_.DumpProfileFile + "'";
    }
    // The next start reads the cache, which is written with the last sprite.
    SpriteLibrary::FinishRasterising();
    Trace::Emit("quit");
    return failure.empty() ? FailedOutput() : failure;
}

std::string GameApp::FailedOutput() {
    Session& s = *session_;
    if (!options_.TraceFile.empty() && Trace::WriteFailed()) return "cannot write trace file '" + options_.TraceFile + "'";
    if (s.frameTimes.is_open() && !s.frameTimes.flush())
        return "cannot write frame-times file '" + options_.FrameTimesFile + "'";
    return s.game->device.ScreenshotFailure();
}

bool GameApp::Launch() {
    std::string error;
    if (!Start(error)) {
        std::fprintf(stderr, "harrowdusk: %s\n", error.c_str());
        exitStatus_ = 2;
        phase_ = Phase::Done;
        return false;
    }
    session_->lastFrame = WallClock::now();
    return true;
}

void GameApp::EnterBackground() { OnAppLeaving(); }

const RenderDevice* GameApp::Device() const { return session_ ? &session_->game->device : nullptr; }

bool GameApp::Step() {
    if (phase_ == Phase::Playing && session_->game->world.QuitRequested()) BeginLeaving();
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
