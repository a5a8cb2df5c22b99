// The headless test world: the real scenes and controllers, a fixed frame time, a seeded
// random source, scripted touches, a fake game-services provider and a captured trace.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "content/ContentLibrary.h"
#include "platform/audio/AudioDevice.h"
#include "platform/physics/Physics.h"
#include "platform/scene/World.h"
#include "platform/trace/Trace.h"
#include "platform/ui/UiSystem.h"
#include "support/FakeServices.h"

namespace hd {

class PlayerMovementNew;
class SaveAndLoad;

// Loads the asset metadata (no pixels, no sound) once per process.
struct AssetMetadata {
    AssetMetadata();
};

class TestWorld : private AssetMetadata {
public:
    static constexpr double FrameTime = 1.0 / 60.0;

    explicit TestWorld(uint64_t seed = 1);
    ~TestWorld();
    TestWorld(const TestWorld&) = delete;
    TestWorld& operator=(const TestWorld&) = delete;

    World world;
    Physics physics;
    AudioDevice audio;
    UiSystem ui;
    FakeServices services;
    ContentLibrary content;
    std::filesystem::path dataDir;
    std::vector<TraceFields> events;

    // Loads the menu; with `signedIn` false the start-up sign-in fails and the menu shows.
    void StartMenu(bool signedIn = false);
    // From a settled menu, presses Play and runs the first frame of the run.
    PlayerMovementNew& StartRun();
    void Frames(int count = 1);
    void RunFor(double seconds);
    // A finger down on the widget's centre, one frame, then up and one more frame.
    void Press(const std::string& path);
    SaveAndLoad& Profile();
    PlayerMovementNew& Run();
    std::vector<std::string> Names(const std::string& event, const std::string& field) const;
    std::size_t Count(const std::string& event) const;

private:
    int listener_ = 0;
};

}  // namespace hd
