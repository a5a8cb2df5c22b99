// Test world assembly; each test gets its own data folder.
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <atomic>

#include "platform/ui/RectTransform.h"
#include "profile/SaveAndLoad.h"
#include "run/PlayerMovementNew.h"

namespace hd {

namespace {

// The app's default answer time of the local provider.
constexpr double LocalLatency = 0.2;

// The process id keeps test processes running side by side apart, and the atomic counter keeps
// worlds within one process apart: the first gets a name ending in -0, the next -1.
std::filesystem::path FreshFolder() {
    static std::atomic<int> counter{0};
    auto dir = std::filesystem::temp_directory_path() /
               ("harrowdusk-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // Process ids are reused, so a folder of the same name may be left from a run that was killed
    // before its cleanup.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

AssemblyOptions Assembly(uint64_t seed, const std::filesystem::path& dataDir, TestWorld::Provider provider,
                         FakeServices& fake, const RenderOptions* pixels) {
    AssemblyOptions options;
    if (pixels) {
        options.Drawing = AssemblyOptions::Pixels::EachFrame;
        options.Render = *pixels;
    }
    options.Seed = seed;
    options.FixedDt = TestWorld::FrameTime;
    options.DataFolder = dataDir.string();
    if (provider == TestWorld::Provider::Local) {
        options.Local = AssemblyOptions::LocalProvider{(dataDir / "services.sqlite").string(), LocalLatency, false};
    } else {
        // Only a pointer is passed, so the fake has to outlive the game; TestWorld declares
        // services before game for that.
        options.Provider = &fake;
    }
    return options;
}

}  // namespace

// Members are initialised in the order the header declares them: the folder and the fake exist
// before the assembly that uses them, and the references bind to parts of the finished game.
// Reordering the declarations would break this.
TestWorld::TestWorld(uint64_t seed, Provider provider, const RenderOptions* pixels)
    : dataDir(FreshFolder()),
      game(std::make_unique<GameAssembly>(Assembly(seed, dataDir, provider, services, pixels))),
      world(game->world),
      audio(game->audio),
      content(*game->content) {
    // Added once the game is assembled, so events holds only records traced after that point.
    listener_ = Trace::AddListener([this](std::string_view, const TraceFields& record) { events.push_back(record); });
}

TestWorld::~TestWorld() {
    // The listener goes first, so nothing traced during teardown is appended to events. The game
    // goes before its folder, as it may still hold files there.
    Trace::RemoveListener(listener_);
    game.reset();
    // With an error code the removal reports failure without throwing, which a destructor must not
    // do.
    std::error_code ignored;
    std::filesystem::remove_all(dataDir, ignored);
}

void TestWorld::StartMenu(bool signedIn) {
    services.SignInSucceeds = signedIn;
    world.LoadSceneNow(0);
    Frames(1);
    // Answers arrive only between frames, so each drain is followed by a frame that can act on
    // them. The second drain covers requests made in the frame after the first.
    services.DeliverAll();
    Frames(1);
    services.DeliverAll();
    Frames(1);
}

PlayerMovementNew& TestWorld::StartRun() {
    Press("Canvas/Main/Play");
    Frames(1);
    return Run();
}

void TestWorld::Frames(int count) {
    for (int i = 0; i < count; ++i) world.Frame(FrameTime);
}

// Rounds to the nearest whole frame: 0.03 s is 1.8 frames, plus 0.5 makes 2.3, cut to 2. Without
// the 0.5, a quotient a hair under a whole number would lose a frame.
void TestWorld::RunFor(double seconds) { Frames(static_cast<int>(seconds / FrameTime + 0.5)); }

void TestWorld::Press(const std::string& path) {
    SceneObject* target = world.Find(path);
    ASSERT_NE(target, nullptr) << path;
    std::string why;
    ASSERT_TRUE(UiSystem::IsPressable(*target, &why)) << path << ": " << why;
    // The same finger id has to be used for down and up, and the frame between them lets the world
    // see the finger held.
    world.GetInput().FingerDown(77, target->Get<RectTransform>()->WorldRect().Center());
    Frames(1);
    world.GetInput().FingerUp(77);
    Frames(1);
}

SaveAndLoad& TestWorld::Profile() { return *SaveAndLoad::SaL; }

PlayerMovementNew& TestWorld::Run() { return *PlayerMovementNew::PlayerVar; }

std::vector<std::string> TestWorld::Names(const std::string& event, const std::string& field) const {
    std::vector<std::string> names;
    for (const TraceFields& e : events) {
        // Strings come back without quotes; other values as their JSON text, so the number 3
        // becomes "3".
        if (e["ev"] == event) names.push_back(e[field].is_string() ? e[field].get<std::string>() : e[field].dump());
    }
    return names;
}

std::size_t TestWorld::Count(const std::string& event) const {
    std::size_t n = 0;
    for (const TraceFields& e : events) n += e["ev"] == event;
    return n;
}

}  // namespace hd
