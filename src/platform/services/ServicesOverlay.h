// The services' achievements and leaderboard screens, drawn over the game, from what the
// provider last read.
#pragma once

#include <optional>
#include <string>

#include "platform/scene/Ref.h"
#include "platform/scene/World.h"
#include "platform/services/ServicesScreens.h"

namespace hd {

class ServicesOverlay : public FrameSystem {
public:
    ServicesOverlay(World& world, ServicesScreens& services) : world_(world), services_(services) {}

    void BeforeInput() override;
    void RouteInput() override;
    bool IsOpen() const { return static_cast<bool>(root_); }
    void Close();

private:
    void Build(Screen screen);
    void BuildAchievements(SceneObject& panel);
    void BuildLeaderboard(SceneObject& panel);
    static void EmitBoard(const BoardView& board);
    void BuildDevices(SceneObject& panel);
    void PressKey(const std::string& key);
    void AddBoardRow(SceneObject& panel, const std::string& name, const BoardPlace& place, bool mine, float y);

    World& world_;
    ServicesScreens& services_;
    Ref<SceneObject> root_;
    std::optional<Screen> shown_;
    // A screen to build at the next frame: buttons never rebuild the screen under the press.
    std::optional<Screen> next_;
    std::string entered_;
    bool builtSignedIn_ = false;
    // The provider reads its data on its own thread; a newer reading rebuilds the screen.
    uint64_t builtReadings_ = 0;
    // The frame that closes the overlay still hides its input from the game.
    bool releaseCapture_ = false;
};

}  // namespace hd
