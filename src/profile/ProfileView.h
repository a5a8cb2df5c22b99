// What the keeper shows of the profile while the menu is up: the menu provides it, so that the
// keeper knows none of the menu's widgets.
#pragma once

#include <cstdint>

namespace hd {

class ProfileView {
public:
    // The start-up has settled the profile: the signing-in screen gives way to the menu.
    virtual void RevealMenu() = 0;
    virtual void ShowBalance(int32_t money) = 0;
    // The sign-in succeeded and the cloud read is under way.
    virtual void ShowLoadingText() = 0;
    virtual void FollowMusicSetting(bool playMusic) = 0;

protected:
    ~ProfileView() = default;
};

}  // namespace hd
