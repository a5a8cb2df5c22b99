// The services screens' reading of the local provider: its board holds one player's times.
#pragma once

#include "platform/services/LocalServices.h"
#include "platform/services/ServicesScreens.h"

namespace hd {

class LocalScreens : public ServicesScreens {
public:
    explicit LocalScreens(LocalServices& services) : services_(services) {}

    bool IsSignedIn() const override { return services_.IsSignedIn(); }
    std::vector<AchievementState> Achievements() const override { return services_.Achievements(); }
    // The player's best is the first of its times that equals it.
    BoardView Board(int limit) const override;
    uint64_t ShownReadings() const override { return services_.ShownReadings(); }
    std::optional<Screen> RequestedScreen() const override { return services_.RequestedScreen(); }
    void ClearRequestedScreen() override { services_.ClearRequestedScreen(); }
    // Every device that opens the same store is already the same player.
    bool CanLink() const override { return false; }
    void RequestLinkCode() override {}
    std::string LinkCode() const override { return {}; }
    void Link(const std::string&) override {}
    LinkResult LastLink() const override { return LinkResult::None; }

private:
    LocalServices& services_;
};

}  // namespace hd
