// The game put together: the world, its frame systems in their one order, the content and the
// game-services provider that the profile keeper talks to. The app, the tests and the benchmarks
// all build it here, so that a new frame system joins every one of them with one edit.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/ContentLibrary.h"
#include "platform/audio/AudioDevice.h"
#include "platform/input/ScriptPlayer.h"
#include "platform/physics/Physics.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/Renderer.h"
#include "platform/scene/World.h"
#include "platform/services/CompletionQueue.h"
#include "platform/services/HttpExchange.h"
#include "platform/ui/UiSystem.h"

namespace hd {

class Autoplay;
class GameServices;
class HttpServices;
class LocalServices;
class ServicesOverlay;
class ServicesScreens;

struct AssemblyOptions {
    enum class Pixels {
        None,       // sprite sizes only, nothing drawn: logic alone
        EachFrame,  // drawn at the end of every frame
        OnRequest,  // drawn only when the owner calls the renderer, so logic and drawing time apart
    };
    // The local provider's store and behaviour, as the command line gives them.
    struct LocalProvider {
        std::string Db;
        double Latency = 0;
        bool Offline = false;
    };
    // The server many players share, and where this device keeps its token.
    struct HttpProvider {
        ServerAddress Server;
        std::string TokenFile;
        double Latency = 0;
    };

    uint64_t Seed = 1;
    double FixedDt = 0;  // every frame exactly this long; 0: as the caller measures it
    Pixels Drawing = Pixels::None;
    RenderOptions Render;  // with pixels; the video subsystem must be up
    bool Sound = false;    // decoded clips and an open mixer; otherwise the silent backend
    std::string DataFolder;
    std::string CacheFolder;  // files made again when missing or stale; empty: none kept
    // At most one provider: one the caller keeps (the tests' fake), or the local or the HTTP one
    // with the overlay that shows its screens. With none, the keeper plays without services.
    GameServices* Provider = nullptr;
    std::optional<LocalProvider> Local;
    std::optional<HttpProvider> Http;
    std::optional<std::vector<ScriptBlock>> Script;  // screenshots need pixels
    bool Autoplay = false;
};

class GameAssembly {
public:
    // Builds everything but loads no scene. When pixels were asked for and the render device
    // does not open, it stops there: SDL's error says why.
    explicit GameAssembly(AssemblyOptions options);
    ~GameAssembly();
    GameAssembly(const GameAssembly&) = delete;
    GameAssembly& operator=(const GameAssembly&) = delete;

    bool PixelsFailed() const { return pixelsFailed_; }

    World world;
    Physics physics;
    AudioDevice audio;
    RenderDevice device;  // opened only with pixels
    std::unique_ptr<Renderer> renderer;
    UiSystem ui;
    CompletionQueue completions;
    std::unique_ptr<LocalServices> services;
    std::unique_ptr<HttpServices> httpServices;
    std::unique_ptr<ServicesScreens> localScreens;  // the overlay's reading of the local provider
    std::unique_ptr<ServicesOverlay> overlay;
    std::unique_ptr<ContentLibrary> content;
    std::unique_ptr<ScriptPlayer> script;
    std::unique_ptr<Autoplay> autoplay;

private:
    void LoadAssets();
    // The frame's order: scripted and built-in players feed input first, the overlay takes its
    // presses before the game's widgets, completions land after the sequences, drawing is last.
    std::vector<FrameSystem*> Systems();

    AssemblyOptions options_;
    bool pixelsFailed_ = false;
};

}  // namespace hd
