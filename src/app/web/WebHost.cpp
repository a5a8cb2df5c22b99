// The browser keeps files in memory; the data folder is mirrored to the page's IndexedDB storage,
// which is asynchronous. So the host waits for the stored files before the game starts, and holds
// back a `save` or `commit` trace line (and the lines after it) until the mirror has taken the
// written file: on the console, a save is done only once the browser has committed it.
#include "app/web/WebHost.h"

#include <SDL.h>
#include <emscripten.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/GameApp.h"
#include "enemies/Zombie.h"
#include "menu/MainMenu.h"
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

// The page's side (host.js): the lease on the stored files, their writes, the page's own events.
extern "C" {
void hd_web_take_storage(const char* folder, const char* cacheFolder);
void hd_web_store(const char* folder, int tag);
void hd_web_watch_page();
int hd_web_leave();
void hd_web_notice(const char* text);
}

// The JavaScript below is not C++ to the formatter: it would split `!==`.
// clang-format off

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

// The query's parameters as a JSON array of [name, value] pairs, already decoded. A deployment that
// serves the game services on the page's own origin says so in deployment.js; the address's own
// choice wins.
EM_JS(char*, hd_web_query, (), {
    var query = new URLSearchParams(location.search);
    if (!query.has("services") && self.harrowduskServices === "origin") {
        var port = location.port || (location.protocol === "https:" ? "443" : "80");
        query.append("services", location.protocol + "//" + location.hostname + ":" + port);
    }
    return allocateUTF8(JSON.stringify(Array.from(query)));
});

// The page shows its turn screen (a phone held upright).
EM_JS(int, hd_web_turned, (), { return Module.turned ? 1 : 0; });

EM_JS(int, hd_web_view_width, (), { return window.innerWidth; });
EM_JS(int, hd_web_view_height, (), { return window.innerHeight; });

EM_JS(void, hd_web_console, (const char* line), { console.log(UTF8ToString(line)); });

EM_JS(void, hd_web_report_point, (float x, float y), { Module.pressPoint = {x: x, y: y}; });

EM_JS(void, hd_web_closed, (int status, int left), {
    if (Module.onGameClosed) Module.onGameClosed(status, left);
});
// clang-format on

namespace hd {
namespace {

constexpr const char* BrowserDataFolder = "/data";
constexpr const char* BrowserCacheFolder = "/cache";
// Files the game writes without a trace event (the services' store) reach the browser's storage this often.
constexpr double PeriodicStoreMs = 5000;
// A parameter's value is shown on the page up to this many characters.
constexpr std::size_t MaxShownValue = 40;
constexpr const char* StorageRefused =
    "The browser is not keeping your progress (its storage is full or refused it); the game plays on.";

// What hd_web_store's answer is about.
enum StoreTag { DataStore = 0, CacheStore = 1 };

// Loading waits for the lease on the stored files and their reading; Lost: another tab took them.
enum class Stage { Loading, Playing, Closing, Closed, Lost };

struct Host {
    Options options;
    bool consoleTrace = false;
    // The page's tests may reach into the game (hd_web_press_point and the others), with ?test-hooks=1.
    bool testHooks = false;
    std::unique_ptr<GameApp> app;
    Stage stage = Stage::Loading;
    bool storageReady = false;
    // Writes of the data folder on their way to the browser's storage.
    int storing = 0;
    bool storeFailing = false;
    bool holding = false;
    std::vector<std::string> heldLines;
    double lastStoreMs = 0;
    // The page is hidden and the game has been sent to the background for it.
    bool backgrounded = false;
    bool turned = false;
    // The run was paused by the turn screen and is still paused: turning back resumes it.
    bool pausedByTurn = false;
    // While the host itself pauses the run: that pause is the turn's, not the player's.
    bool watchingPause = false;
    bool cacheStored = false;
    // Parameters of the address that could not be used, said on the menu.
    std::string badParameters;
    std::string shownNotice;
};

Host& TheHost() {
    static Host host;
    return host;
}

// Every write goes out at once, even with another under way: each carries all the changes since the
// last one that completed, and the browser completes them in order.
void StoreData() {
    Host& h = TheHost();
    ++h.storing;
    h.lastStoreMs = emscripten_get_now();
    hd_web_store(h.options.DataDir.c_str(), DataStore);
}

// The sprites' cache is written once, with the last sprite rasterised in the frames' spare time
// (never when it was read at the start): then its store takes it, once.
void StoreCacheOnceWritten() {
    Host& h = TheHost();
    if (h.cacheStored || !SpriteLibrary::CacheWritten()) return;
    h.cacheStored = true;
    if (h.options.CacheDir != h.options.DataDir) hd_web_store(h.options.CacheDir.c_str(), CacheStore);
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
        // Before the write, which may be done at once when nothing changed.
        h.holding = h.consoleTrace;
        StoreData();
    }
    if (h.consoleTrace) PrintTraceLine(record.dump());
}

std::string Shown(const std::string& name, const std::string& value) {
    std::string pair = name + "=" + value;
    return pair.size() > MaxShownValue ? pair.substr(0, MaxShownValue) + "..." : pair;
}

// Pairs of the query become options: `name=value` is `--name value`, and `name` or `name=1` is the
// flag `--name` (`name=0` leaves it off). A shared link carries parameters of its own (utm_source,
// fbclid): a name the game does not know is left out with a console line; a value it cannot use is
// left out too, said on the page, and the game plays with its default.
std::vector<std::string> QueryArguments(Host& h, bool& sized) {
    char* raw = hd_web_query();
    nlohmann::json pairs = nlohmann::json::parse(raw, nullptr, false);
    std::free(raw);
    std::vector<std::string> args, bad;
    for (const nlohmann::json& pair : pairs.is_array() ? pairs : nlohmann::json::array()) {
        if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) continue;
        std::string name = pair[0].get<std::string>(), value = pair[1].get<std::string>();
        if (name == "trace" && value == "console") {
            h.consoleTrace = true;
            continue;
        }
        if (name == "test-hooks" && value == "1") {
            h.testHooks = true;
            continue;
        }
        std::string option = "--" + name, error;
        switch (KindOfOption(option)) {
            case OptionKind::Unknown:
                hd_web_console(
                    ("harrowdusk: the address's parameter '" + Shown(name, value) + "' is not the game's; ignored")
                        .c_str());
                break;
            case OptionKind::Flag:
                if (value.empty() || value == "1") {
                    args.push_back(option);
                } else if (value != "0") {
                    bad.push_back(Shown(name, value));
                }
                break;
            case OptionKind::Value:
                if (ParseCommandLine({option, value}, error)) {
                    sized = sized || name == "window";
                    args.push_back(option);
                    args.push_back(value);
                } else {
                    bad.push_back(Shown(name, value));
                }
                break;
        }
    }
    for (const std::string& pair : bad) h.badParameters += (h.badParameters.empty() ? "" : ", ") + pair;
    if (!bad.empty()) h.badParameters = "Not usable in the address, so left at the default: " + h.badParameters + ".";
    return args;
}

// What the page says over the game, while the menu shows: the address's unusable parameters, and
// that the browser's storage refused the last write.
void ShowNotices() {
    Host& h = TheHost();
    std::string notice;
    if (World::Current().SceneIndex() == 0) {
        notice = h.badParameters;
        if (h.storeFailing) notice += (notice.empty() ? "" : "\n") + std::string(StorageRefused);
    }
    if (notice == h.shownNotice) return;
    h.shownNotice = notice;
    hd_web_notice(notice.c_str());
}

void Close(int status) {
    Host& h = TheHost();
    h.app.reset();
    h.stage = Stage::Closed;
    emscripten_cancel_main_loop();
    bool left = status == 0 && hd_web_leave() != 0;
    hd_web_closed(status, left ? 1 : 0);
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

// The back key now would quit the game: the menu's main panel shows, no services screen over it.
bool BackKeyQuits() {
    World& world = World::Current();
    SceneObject* camera = world.Find("Main Camera");
    MainMenu* menu = camera ? camera->Get<MainMenu>() : nullptr;
    return menu && !world.GetInput().Captured() && menu->BackKeyQuits();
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
        StoreData();
    } else if (h.pausedByTurn) {
        h.pausedByTurn = false;
        PushBackKey();
    }
}

void PlayFrame() {
    Host& h = TheHost();
    FollowTurn();
    bool playing = h.app->Step();
    if (h.stage != Stage::Playing) return;
    StoreCacheOnceWritten();
    ShowNotices();
    if (!playing) {
        h.stage = Stage::Closing;
        StoreData();
    } else if (h.storing == 0 && emscripten_get_now() - h.lastStoreMs > PeriodicStoreMs) {
        StoreData();
    }
}

// Another tab owns the stored files now: this one stops without another write (the page says why).
void StopForOtherTab() {
    Host& h = TheHost();
    h.app.reset();
    h.stage = Stage::Closed;
    emscripten_cancel_main_loop();
}

void Frame() {
    Host& h = TheHost();
    switch (h.stage) {
        case Stage::Loading:
            if (h.storageReady) Launch();
            break;
        case Stage::Playing:
            PlayFrame();
            break;
        case Stage::Closing:
            if (h.storing == 0) Close(h.app->ExitStatus());
            break;
        case Stage::Lost:
            StopForOtherTab();
            break;
        case Stage::Closed:
            break;
    }
}

}  // namespace

void WebHost::Begin() {
    Host& h = TheHost();
    bool sized = false;
    std::vector<std::string> args = QueryArguments(h, sized);
    if (!sized) {
        args.push_back("--window");
        args.push_back(std::to_string(hd_web_view_width()) + "x" + std::to_string(hd_web_view_height()));
    }
    std::string error;
    std::optional<Options> options = ParseCommandLine(args, error);
    if (!options) {
        std::fprintf(stderr, "harrowdusk: %s\n", error.c_str());
        hd_web_closed(2, 0);
        return;
    }
    h.options = std::move(*options);
    if (h.options.DataDir.empty()) h.options.DataDir = BrowserDataFolder;
    if (h.options.CacheDir.empty()) h.options.CacheDir = BrowserCacheFolder;
    Trace::AddListener(OnTrace);
    hd_web_take_storage(h.options.DataDir.c_str(), h.options.CacheDir.c_str());
    hd_web_watch_page();
    emscripten_set_main_loop(Frame, 0, 0);
}

}  // namespace hd

extern "C" {

EMSCRIPTEN_KEEPALIVE void hd_web_storage_ready() {
    hd::TheHost().storageReady = true;
}

EMSCRIPTEN_KEEPALIVE void hd_web_storage_lost() {
    hd::Host& h = hd::TheHost();
    if (h.stage != hd::Stage::Closed) h.stage = hd::Stage::Lost;
}

// For the page's tests (?test-hooks=1). Where the object at `path` is on the canvas, as 0..1 of it (x
// right, y down), handed to the page as Module.pressPoint: a widget's centre, or a world object's
// position through the camera; false when there is no such object now. The logical screen's mapping is
// affine, so two points of it give its inverse.
EMSCRIPTEN_KEEPALIVE int hd_web_press_point(const char* path) {
    hd::Host& h = hd::TheHost();
    const hd::RenderDevice* device = h.testHooks && h.app ? h.app->Device() : nullptr;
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

// For the page's figures (?test-hooks=1): how many zombies of the run stand in the camera's view now
// (0 off a run).
EMSCRIPTEN_KEEPALIVE int hd_web_zombies_in_view() {
    hd::PlayerMovementNew* run = hd::TheHost().testHooks ? hd::PlayerMovementNew::PlayerVar.Get() : nullptr;
    hd::Camera* camera = hd::Camera::Main();
    if (!run || !camera) return 0;
    hd::Rect view = camera->WorldView();
    int inView = 0;
    for (const hd::Ref<hd::Zombie>& zombie : run->ZombieList) {
        if (zombie && zombie->VarGO && view.Contains(zombie->VarGO->Trans().Position().XY())) ++inView;
    }
    return inView;
}

// For the page's figures (?test-hooks=1): zombies of the run's own kind placed at random in the camera's
// view until the run has `count`; how many it has.
EMSCRIPTEN_KEEPALIVE int hd_web_crowd(int count) {
    hd::PlayerMovementNew* run = hd::TheHost().testHooks ? hd::PlayerMovementNew::PlayerVar.Get() : nullptr;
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

// For the page's tests (?test-hooks=1): the live profile as the cloud record's JSON (what --dump-profile
// writes on exit); "" before it is settled.
EMSCRIPTEN_KEEPALIVE const char* hd_web_profile_json() {
    static std::string json;
    bool shown = hd::TheHost().testHooks && hd::SaveAndLoad::SaL;
    json = shown ? hd::WritePlayerSaveJson(hd::SaveAndLoad::SaL->RecordFromProfile()) : "";
    return json.c_str();
}

// The page is hidden, and last of all when it goes away: the game goes to the background once and its
// files are written to the browser's storage at once, before the page can be discarded.
EMSCRIPTEN_KEEPALIVE void hd_web_page_hidden() {
    hd::Host& h = hd::TheHost();
    if (h.stage != hd::Stage::Playing && h.stage != hd::Stage::Closing) return;
    if (h.stage == hd::Stage::Playing && !h.backgrounded) {
        h.backgrounded = true;
        hd::GameApp::EnterBackground();
        hd_web_frames_while_hidden();
    }
    hd::StoreData();
}

EMSCRIPTEN_KEEPALIVE void hd_web_page_shown() {
    hd::TheHost().backgrounded = false;
}

EMSCRIPTEN_KEEPALIVE void hd_web_hidden_frame() {
    hd::Frame();
}

// The browser's back. Behind the turn screen the game is out of the player's reach, back key included.
EMSCRIPTEN_KEEPALIVE void hd_web_back() {
    if (hd::TheHost().stage == hd::Stage::Playing && !hd::TheHost().turned) hd::PushBackKey();
}

// Escape is the back key, but in a page it never quits: on the main panel that would leave the site,
// which only the browser's own back does.
EMSCRIPTEN_KEEPALIVE void hd_web_escape() {
    if (hd::TheHost().stage == hd::Stage::Playing && !hd::TheHost().turned && !hd::BackKeyQuits()) hd::PushBackKey();
}

EMSCRIPTEN_KEEPALIVE void hd_web_stored(int tag, int ok) {
    hd::Host& h = hd::TheHost();
    if (tag != hd::DataStore) return;
    --h.storing;
    // One error for a run of failed writes (the periodic one would repeat it every few seconds).
    if (!ok && !h.storeFailing)
        hd::Trace::Emit("error", {{"what", "the browser's storage did not take the data folder"}});
    h.storeFailing = !ok;
    if (h.storing > 0) return;
    h.holding = false;
    for (const std::string& line : h.heldLines) hd_web_console(line.c_str());
    h.heldLines.clear();
}

}  // extern "C"
