// Build order: clock, sound, drawing, assets, services, content, then the frame systems.
#include "app/GameAssembly.h"

#include "app/Autoplay.h"
#include "platform/audio/AudioLibrary.h"
#include "platform/random/Random.h"
#include "platform/render/SpriteLibrary.h"
#include "platform/services/HttpServices.h"
#include "platform/services/LocalScreens.h"
#include "platform/services/LocalServices.h"
#include "platform/services/ServicesOverlay.h"
#include "profile/SaveAndLoad.h"
#include "profile/ServicesCatalogue.h"

namespace hd {
namespace {

// The sprites' atlas pages as rasterised for the last output size (made again when that or the art changes).
constexpr const char* AtlasCacheFile = "sprite-atlas.cache";

}  // namespace

GameAssembly::GameAssembly(AssemblyOptions options) : options_(std::move(options)) {
    Random::Seed(options_.Seed);
    SaveAndLoad::DataFolder = options_.DataFolder;
    world.GameClock().SetFixedStep(options_.FixedDt);
    // A seed then plays the same whatever the disk or the network does.
    completions.WaitForDueAnswers(options_.FixedDt > 0);
    audio.Open(!options_.Sound);
    if (options_.Drawing != AssemblyOptions::Pixels::None) {
        if (!device.Open(options_.Render)) {
            pixelsFailed_ = true;
            return;
        }
        renderer = std::make_unique<Renderer>(device);
        renderer->AddScreenLayer(0, [](Painter& painter) { UiSystem::Paint(painter); });
    }
    LoadAssets();

    if (options_.Local) {
        const AssemblyOptions::LocalProvider& local = *options_.Local;
        services = std::make_unique<LocalServices>(local.Db, completions, local.Latency, local.Offline);
        services->SetCatalogue(AchievementCatalogue());
        services->SetBoards(BoardCatalogue());
        localScreens = std::make_unique<LocalScreens>(*services);
        overlay = std::make_unique<ServicesOverlay>(world, *localScreens);
        SaveAndLoad::Services = services.get();
    } else if (options_.Http) {
        const AssemblyOptions::HttpProvider& http = *options_.Http;
        httpServices = std::make_unique<HttpServices>(http.Server, http.TokenFile, completions, http.Latency);
        httpServices->SetCatalogue(AchievementCatalogue());
        httpServices->SetBoards(BoardCatalogue());
        overlay = std::make_unique<ServicesOverlay>(world, *httpServices);
        SaveAndLoad::Services = httpServices.get();
    } else {
        SaveAndLoad::Services = options_.Provider;
    }

    content = std::make_unique<ContentLibrary>();
    content->RegisterScenes(world);
    if (options_.Script) {
        script = std::make_unique<ScriptPlayer>(world, std::move(*options_.Script),
                                                [this](const std::string& file) { device.RequestScreenshot(file); });
    }
    if (options_.Autoplay) autoplay = std::make_unique<Autoplay>(world);
    for (FrameSystem* system : Systems()) world.AddSystem(system);
}

// Systems() gives the same list as at construction as long as the owning pointers are unchanged,
// so everything registered is removed while it is still alive. SaveAndLoad::Services is static and
// outlives this object, so it is cleared before the provider members are destroyed.
GameAssembly::~GameAssembly() {
    for (FrameSystem* system : Systems()) world.RemoveSystem(system);
    // Sounds go before the mixer that played them.
    if (options_.Sound) AudioLibrary::Unload();
    SaveAndLoad::Services = nullptr;
    GameServices::ClearActive();
}

// Sprite sizes and clip lengths alone are read once per process: the tests build a world for
// almost every case. Pixels and decoded sound belong to this assembly's device and mixer.
void GameAssembly::LoadAssets() {
    static bool metadataLoaded = false;
    bool pixels = options_.Drawing != AssemblyOptions::Pixels::None;
    bool metadataOnly = !pixels && !options_.Sound;
    if (metadataOnly && metadataLoaded) return;
    std::string atlasCache = options_.CacheFolder.empty() ? "" : options_.CacheFolder + "/" + AtlasCacheFile;
    SpriteLibrary::Load(std::string(HD_ASSET_DIR) + "/sprites/manifest.json", pixels ? &device : nullptr, atlasCache);
    AudioLibrary::Load(HD_ASSET_DIR, options_.Sound);
    // A load with pixels or sound clears the flag, since its data is tied to this assembly. So
    // logic-only, logic-only, drawn, logic-only makes the second skip loading and the fourth load
    // again.
    metadataLoaded = metadataOnly;
}

std::vector<FrameSystem*> GameAssembly::Systems() {
    std::vector<FrameSystem*> order;
    if (script) order.push_back(script.get());
    if (autoplay) order.push_back(autoplay.get());
    if (overlay) order.push_back(overlay.get());
    order.push_back(&ui);
    order.push_back(&completions);
    // With OnRequest the renderer exists but stays out of the frame, leaving its owner to call it.
    if (renderer && options_.Drawing == AssemblyOptions::Pixels::EachFrame) order.push_back(renderer.get());
    return order;
}

}  // namespace hd
