// Test world assembly; each test gets its own data folder.
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <atomic>

#include "platform/audio/AudioLibrary.h"
#include "platform/random/Random.h"
#include "platform/render/SpriteLibrary.h"
#include "platform/ui/RectTransform.h"
#include "profile/SaveAndLoad.h"
#include "run/PlayerMovementNew.h"

namespace hd {

AssetMetadata::AssetMetadata() {
    static bool loaded = [] {
        SpriteLibrary::Load(std::string(HD_ASSET_DIR) + "/sprites/manifest.json", nullptr);
        AudioLibrary::Load(HD_ASSET_DIR, false);
        return true;
    }();
    (void)loaded;
}

namespace {
std::filesystem::path FreshFolder() {
    static std::atomic<int> counter{0};
    auto dir = std::filesystem::temp_directory_path() /
               ("harrowdusk-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}
}  // namespace

TestWorld::TestWorld(uint64_t seed) : dataDir(FreshFolder()) {
    Random::Seed(seed);
    world.GameClock().SetFixedStep(FrameTime);
    audio.Open(true);
    world.AddSystem(&ui);
    content.RegisterScenes(world);
    SaveAndLoad::DataFolder = dataDir.string();
    SaveAndLoad::Services = &services;
    listener_ = Trace::AddListener([this](std::string_view, const TraceFields& record) { events.push_back(record); });
}

TestWorld::~TestWorld() {
    Trace::RemoveListener(listener_);
    SaveAndLoad::Services = nullptr;
    GameServices::ClearActive();
    std::error_code ignored;
    std::filesystem::remove_all(dataDir, ignored);
}

void TestWorld::StartMenu(bool signedIn) {
    services.SignInSucceeds = signedIn;
    world.LoadSceneNow(0);
    Frames(1);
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

void TestWorld::RunFor(double seconds) { Frames(static_cast<int>(seconds / FrameTime + 0.5)); }

void TestWorld::Press(const std::string& path) {
    SceneObject* target = world.Find(path);
    ASSERT_NE(target, nullptr) << path;
    std::string why;
    ASSERT_TRUE(UiSystem::IsPressable(*target, &why)) << path << ": " << why;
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
