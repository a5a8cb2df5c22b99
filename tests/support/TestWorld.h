// The headless test world: the game as the app assembles it, without pixels or sound, with a
// fixed frame time, a seeded random source, scripted touches, a fake game-services provider
// (or the local one) and a captured trace.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/GameAssembly.h"
#include "platform/trace/Trace.h"
#include "support/FakeServices.h"

namespace hd {

class PlayerMovementNew;
class SaveAndLoad;

class TestWorld {
public:
    static constexpr double FrameTime = 1.0 / 60.0;
    // The provider the profile keeper talks to: the fake, whose answers the test delivers, or
    // the local one with its store in the data folder and the overlay of its screens, as the app
    // has them (the fake then stays idle).
    enum class Provider { Fake, Local };

    // With `pixels`, every frame is drawn into a window of that size, for tests that read it back.
    explicit TestWorld(uint64_t seed = 1, Provider provider = Provider::Fake, const RenderOptions* pixels = nullptr);
    ~TestWorld();
    TestWorld(const TestWorld&) = delete;
    TestWorld& operator=(const TestWorld&) = delete;

    std::filesystem::path dataDir;
    FakeServices services;
    std::unique_ptr<GameAssembly> game;  // gone before its data folder
    // What the tests reach most.
    World& world;
    AudioDevice& audio;
    const ContentLibrary& content;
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
