// The browser keeps files in memory; the data folder is mirrored to the page's IndexedDB storage,
// which is asynchronous. So the host waits for the stored files before the game starts, and holds
// back a `save` or `commit` trace line (and the lines after it) until the mirror has taken the
// written file: on the console, a save is done only once the browser has committed it.
#include "app/web/WebHost.h"

#include <SDL.h>
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/GameApp.h"
#include "enemies/Zombie.h"
#include "platform/random/Random.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/SpriteLibrary.h"
#include "platform/scene/World.h"
#include "platform/trace/Trace.h"
#include "platform/ui/RectTransform.h"
#include "profile/PlayerSaveFormat.h"
#include "profile/SaveAndLoad.h"
#include "run/PlayerMovementNew.h"

// The page's side: storage, the address and the console.
// One tab at a time owns the stored files (a lock held for the page's life); another tab says so and
// does not start. Without the lock API (a page that is not secure) the tab goes ahead.
// The cache has a store of its own, synced alone: its tens of megabytes must never stand between the
// profile and the browser's storage (a full quota would fail every save's sync with it).
EM_JS(void, hd_web_mount, (const char* folder, const char* cacheFolder), {
    var path = UTF8ToString(folder);
    var cachePath = UTF8ToString(cacheFolder);
    function mount() {
        (cachePath === path ? [path] : [path, cachePath]).forEach(function(where) {
            FS.mkdirTree(where);
            FS.mount(IDBFS, {}, where);
        });
        FS.syncfs(true, function(err) {
            if (err) console.error("harrowdusk: stored files unreadable: " + err);
            Module._hd_web_storage_ready();
        });
    }
    if (!navigator.locks) return mount();
    navigator.locks.request("harrowdusk:" + path, {ifAvailable: true}, function(lock) {
        if (!lock) {
            console.error("harrowdusk: the game is open in another tab");
            if (Module.onStorageTaken) Module.onStorageTaken();
            return;
        }
        mount();
        return new Promise(function() {});
    });
});

// A hidden page (home button, app switch, screen off) is the app going to the background. The browser's
// back is the game's back key: a history entry of our own catches it and is put back each time.
EM_JS(void, hd_web_watch_page, (), {
    document.addEventListener("visibilitychange", function() {
        if (document.visibilityState === "hidden") Module._hd_web_page_hidden();
    });
    history.pushState({harrowdusk: true}, "");
    window.addEventListener("popstate", function() {
        history.pushState({harrowdusk: true}, "");
        Module._hd_web_back();
    });
});

// A hidden page gets no animation frames, yet the save it starts needs a few for the services' answers;
// timers still run there, if throttled. A bounded number of them stands in until the page shows again.
EM_JS(void, hd_web_frames_while_hidden, (), {
    var left = 100;
    function frame() {
        if (document.visibilityState !== "hidden" || --left < 0) return;
        Module._hd_web_hidden_frame();
        setTimeout(frame, 50);
    }
    setTimeout(frame, 50);
});

EM_JS(void, hd_web_sync, (const char* folder), {
    var mount = FS.lookupPath(UTF8ToString(folder)).node.mount;
    mount.type.syncfs(mount, false, function(err) {
        Module._hd_web_synced(err ? 0 : 1);
    });
});

EM_JS(void, hd_web_sync_cache, (const char* cacheFolder), {
    var mount = FS.lookupPath(UTF8ToString(cacheFolder)).node.mount;
    mount.type.syncfs(mount, false, function(err) {
        if (err) console.log("harrowdusk: the sprites' cache is not stored (" + err + "); the next start rasterises");
    });
});

// The query's parameters as "name\nvalue\n" pairs, already decoded. A deployment that serves the game
// services on the page's own origin says so in deployment.js; the address's own choice wins.
EM_JS(char*, hd_web_query, (), {
    var query = new URLSearchParams(location.search);
    if (!query.has("services") && self.harrowduskServices === "origin") {
        var port = location.port || (location.protocol === "https:" ? "443" : "80");
        query.append("services", location.protocol + "//" + location.hostname + ":" + port);
    }
    var text = "";
    query.forEach(function(value, name) { text += name + "\n" + value + "\n"; });
    return allocateUTF8(text);
});

// The page shows its turn screen (a phone held upright).
EM_JS(int, hd_web_turned, (), { return Module.turned ? 1 : 0; });

EM_JS(int, hd_web_view_width, (), { return window.innerWidth; });
EM_JS(int, hd_web_view_height, (), { return window.innerHeight; });

EM_JS(void, hd_web_console, (const char* line), { console.log(UTF8ToString(line)); });

EM_JS(void, hd_web_report_point, (float x, float y), { Module.pressPoint = {x: x, y: y}; });

EM_JS(void, hd_web_closed, (int status), {
    if (Module.onGameClosed) Module.onGameClosed(status);
});

namespace hd {
namespace {

constexpr const char* BrowserDataFolder = "/data";
constexpr const char* BrowserCacheFolder = "/cache";
// Files the game writes without a trace event (the services' store) reach the browser's storage this often.
constexpr double PeriodicSyncMs = 5000;

enum class Stage { Loading, Playing, Closing, Closed };

struct Host {
    Options options;
    bool consoleTrace = false;
    std::unique_ptr<GameApp> app;
    Stage stage = Stage::Loading;
    bool storageReady = false;
    bool syncing = false;
    bool syncAgain = false;
    bool holding = false;
    std::vector<std::string> heldLines;
    double lastSyncMs = 0;
    bool turned = false;
    // The run was paused by the turn screen and is still paused: turning back resumes it.
    bool pausedByTurn = false;
    // While the host itself pauses the run: that pause is the turn's, not the player's.
    bool watchingPause = false;
    bool cacheSynced = false;
};

Host& TheHost() {
    static Host host;
    return host;
}

void StartSync() {
    Host& h = TheHost();
    h.syncing = true;
    h.lastSyncMs = emscripten_get_now();
    hd_web_sync(h.options.DataDir.c_str());
}

// A sync under way may have read the folder before the latest write: then one more follows it.
void RequestSync() {
    Host& h = TheHost();
    if (h.syncing) {
        h.syncAgain = true;
        return;
    }
    StartSync();
}

// The sprites' cache is written once, with the last sprite rasterised in the frames' spare time
// (never when it was read at the start): then its store is synced, once.
void SyncCacheOnceWritten() {
    Host& h = TheHost();
    if (h.cacheSynced || !SpriteLibrary::CacheWritten()) return;
    h.cacheSynced = true;
    hd_web_sync_cache(h.options.CacheDir.c_str());
}

void PrintTraceLine(const std::string& line) {
    Host& h = TheHost();
    if (h.holding) {
        h.heldLines.push_back(line);
    } else {
        hd_web_console(line.c_str());
    }
}

void OnTrace(std::string_view event, const TraceFields& record) {
    Host& h = TheHost();
    if (event == "resume" || event == "scene") h.pausedByTurn = false;
    if (event == "pause" && h.watchingPause) h.pausedByTurn = true;
    // A sign-in may have written the services' token file.
    bool wroteFile = event == "save" || event == "commit" || event == "signin";
    if (wroteFile) {
        RequestSync();
        h.holding = h.consoleTrace;
    }
    if (h.consoleTrace) PrintTraceLine(record.dump());
}

// Pairs of the query become options: `name=value` is `--name value`, and `name` or `name=1` is the
// flag `--name` where the command line has such a flag.
std::vector<std::string> QueryArguments(bool& consoleTrace, bool& sized) {
    char* raw = hd_web_query();
    std::istringstream pairs(raw);
    std::free(raw);
    std::vector<std::string> args;
    std::string name, value, error;
    while (std::getline(pairs, name) && std::getline(pairs, value)) {
        sized = sized || name == "window";
        if (name == "trace" && value == "console") {
            consoleTrace = true;
            continue;
        }
        std::string option = "--" + name;
        bool flag = (value.empty() || value == "1") && ParseCommandLine({option}, error).has_value();
        args.push_back(option);
        if (!flag) args.push_back(value);
    }
    return args;
}

void Close(int status) {
    Host& h = TheHost();
    h.app.reset();
    h.stage = Stage::Closed;
    emscripten_cancel_main_loop();
    hd_web_closed(status);
}

void Launch() {
    Host& h = TheHost();
    h.app = std::make_unique<GameApp>(h.options);
    if (!h.app->Launch()) {
        Close(h.app->ExitStatus());
        return;
    }
    h.stage = Stage::Playing;
}

// The event pump reads it at the next frame like a phone's back key.
void PushBackKey() {
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event event{};
        event.type = type;
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym = SDLK_AC_BACK;
        event.key.keysym.scancode = SDL_SCANCODE_AC_BACK;
        SDL_PushEvent(&event);
    }
}

// Held upright, the game waits behind the turn screen as it does in the background: a running run
// pauses and the profile is saved. Turned back, a run that the turn paused goes on, through the back
// key, which resumes a paused run.
void FollowTurn() {
    Host& h = TheHost();
    bool turned = hd_web_turned() != 0;
    if (turned == h.turned) return;
    h.turned = turned;
    if (turned) {
        h.pausedByTurn = false;
        h.watchingPause = true;
        GameApp::EnterBackground();
        h.watchingPause = false;
        RequestSync();
    } else if (h.pausedByTurn) {
        h.pausedByTurn = false;
        PushBackKey();
    }
}

void Frame() {
    Host& h = TheHost();
    switch (h.stage) {
    case Stage::Loading:
        if (h.storageReady) Launch();
        break;
    case Stage::Playing: {
        FollowTurn();
        bool playing = h.app->Step();
        SyncCacheOnceWritten();
        if (!playing) {
            h.stage = Stage::Closing;
            RequestSync();
        } else if (!h.syncing && emscripten_get_now() - h.lastSyncMs > PeriodicSyncMs) {
            StartSync();
        }
        break;
    }
    case Stage::Closing:
        if (!h.syncing) Close(h.app->ExitStatus());
        break;
    case Stage::Closed: break;
    }
}

}  // namespace

void WebHost::Begin() {
    Host& h = TheHost();
    bool sized = false;
    std::vector<std::string> args = QueryArguments(h.consoleTrace, sized);
    if (!sized) {
        args.push_back("--window");
        args.push_back(std::to_string(hd_web_view_width()) + "x" + std::to_string(hd_web_view_height()));
    }
    std::string error;
    std::optional<Options> options = ParseCommandLine(args, error);
    if (!options) {
        std::fprintf(stderr, "harrowdusk: %s\n", error.c_str());
        hd_web_closed(2);
        return;
    }
    h.options = std::move(*options);
    if (h.options.DataDir.empty()) h.options.DataDir = BrowserDataFolder;
    if (h.options.CacheDir.empty()) h.options.CacheDir = BrowserCacheFolder;
    Trace::AddListener(OnTrace);
    hd_web_mount(h.options.DataDir.c_str(), h.options.CacheDir.c_str());
    hd_web_watch_page();
    emscripten_set_main_loop(Frame, 0, 0);
}

}  // namespace hd

extern "C" {

EMSCRIPTEN_KEEPALIVE void hd_web_storage_ready() { hd::TheHost().storageReady = true; }

// For the page's tests. Where the object at `path` is on the canvas, as 0..1 of it (x right, y down),
// handed to the page as Module.pressPoint: a widget's centre, or a world object's position through the
// camera; false when there is no such object now. The logical screen's mapping is affine, so two points
// of it give its inverse.
EMSCRIPTEN_KEEPALIVE int hd_web_press_point(const char* path) {
    hd::Host& h = hd::TheHost();
    const hd::RenderDevice* device = h.app ? h.app->Device() : nullptr;
    hd::SceneObject* target = device ? hd::World::Current().Find(path) : nullptr;
    if (!target || !target->ActiveInHierarchy()) return 0;
    hd::Vec2 centre;
    if (hd::RectTransform* rect = target->Get<hd::RectTransform>()) {
        centre = rect->WorldRect().Center();
    } else if (hd::Camera* camera = hd::Camera::Main()) {
        centre = camera->WorldToScreen(target->Trans().Position());
    } else {
        return 0;
    }
    hd::Vec2 origin = device->NormalizedToScreen(0, 0), corner = device->NormalizedToScreen(1, 1);
    hd_web_report_point((centre.x - origin.x) / (corner.x - origin.x), (centre.y - origin.y) / (corner.y - origin.y));
    return 1;
}

// For the page's figures: how many zombies of the run stand in the camera's view now (0 off a run).
EMSCRIPTEN_KEEPALIVE int hd_web_zombies_in_view() {
    hd::PlayerMovementNew* run = hd::PlayerMovementNew::PlayerVar.Get();
    hd::Camera* camera = hd::Camera::Main();
    if (!run || !camera) return 0;
    hd::Rect view = camera->WorldView();
    int inView = 0;
    for (const hd::Ref<hd::Zombie>& zombie : run->ZombieList) {
        if (zombie && zombie->VarGO && view.Contains(zombie->VarGO->Trans().Position().XY())) ++inView;
    }
    return inView;
}

// For the page's figures: zombies of the run's own kind placed at random in the camera's view until the
// run has `count`; how many it has.
EMSCRIPTEN_KEEPALIVE int hd_web_crowd(int count) {
    hd::PlayerMovementNew* run = hd::PlayerMovementNew::PlayerVar.Get();
    hd::Camera* camera = hd::Camera::Main();
    if (!run || !camera || !run->ZombieVar) return 0;
    hd::Rect view = camera->WorldView();
    hd::World& world = hd::World::Current();
    while (run->ZombieList.size() < static_cast<std::size_t>(count)) {
        hd::Vec3 at{hd::Random::Range(view.x, view.x + view.w), hd::Random::Range(view.y, view.y + view.h), 0};
        run->ZombieList.emplace_back(world.Clone(*run->ZombieVar, at, 0).Get<hd::Zombie>());
    }
    return static_cast<int>(run->ZombieList.size());
}

// The live profile as the cloud record's JSON (what --dump-profile writes on exit); "" before it is settled.
EMSCRIPTEN_KEEPALIVE const char* hd_web_profile_json() {
    static std::string json;
    json = hd::SaveAndLoad::SaL ? hd::WritePlayerSaveJson(hd::SaveAndLoad::SaL->RecordFromProfile()) : "";
    return json.c_str();
}

EMSCRIPTEN_KEEPALIVE void hd_web_page_hidden() {
    if (hd::TheHost().stage != hd::Stage::Playing) return;
    hd::GameApp::EnterBackground();
    hd::RequestSync();
    hd_web_frames_while_hidden();
}

EMSCRIPTEN_KEEPALIVE void hd_web_hidden_frame() { hd::Frame(); }

// The browser's back. Behind the turn screen the game is out of the player's reach, back key included.
EMSCRIPTEN_KEEPALIVE void hd_web_back() {
    if (!hd::TheHost().turned) hd::PushBackKey();
}

EMSCRIPTEN_KEEPALIVE void hd_web_synced(int ok) {
    hd::Host& h = hd::TheHost();
    h.syncing = false;
    if (!ok) hd::Trace::Emit("error", {{"what", "the browser's storage did not take the data folder"}});
    if (h.syncAgain) {
        h.syncAgain = false;
        hd::StartSync();
        return;
    }
    h.holding = false;
    for (const std::string& line : h.heldLines) hd_web_console(line.c_str());
    h.heldLines.clear();
}

}  // extern "C"
