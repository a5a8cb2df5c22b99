// The menu scene's controller: panels, options, the back key and the skin-list scrolling.
#pragma once

#include <vector>

#include "platform/scene/Ref.h"
#include "profile/ProfileView.h"

namespace hd {

struct AudioClip;
class AudioSource;
class RectTransform;
class Scrollbar;
class Text;
class Toggle;

class MainMenu : public ComponentBase<MainMenu>, public ProfileView {
public:
    // How far a skin list's content moves over the scrollbar's range.
    static constexpr float SkinListTravel = 900;

    Ref<SceneObject> MainObject;
    Ref<SceneObject> ShopObject;
    Ref<SceneObject> OptionsObject;
    Ref<Toggle> UseJoystickT;
    Ref<Toggle> PlaySoundT;
    Ref<Toggle> PlayMusicT;
    Ref<Scrollbar> JoystickSizeSlider;
    Ref<Text> JoystickSizeText;
    Ref<Scrollbar> PlayerSkinsSlider;
    Ref<RectTransform> ScrollPlayerSkins;
    Ref<RectTransform> ScrollZombieSkins;
    Ref<Text> MoneyText;
    Ref<SceneObject> MoneyPlate;
    // The signing-in screen, up until the start-up settles the profile.
    Ref<SceneObject> SigningInLabel;
    Ref<SceneObject> SigningInPicture;
    Ref<AudioSource> SoundEffects;
    std::vector<const AudioClip*> MenuButtonPressed = std::vector<const AudioClip*>(2, nullptr);
    const AudioClip* BuySound = nullptr;

    void FrameUpdate() override;
    // The back key, when it goes down, quits the game (the main panel shows).
    bool BackKeyQuits() const;

    void Play();
    void Shop();
    void ShowOptions();
    void OptionsBack();
    void ShowAchievements();
    void ShowLeaderboards();
    void Quit();
    void PlayMusic();
    void PlaySound();
    void UsingJoystickButton();
    void ChangeJoystickSize();
    void ScrollShop();
    void ShopBack();

    void ButtonSound();
    void PurchaseSound();
    // What the keeper shows of the profile.
    void RevealMenu() override;
    void ShowBalance(int32_t money) override;
    void ShowLoadingText() override;
    // The menu music follows the profile's setting (after the start-up has settled it).
    void FollowMusicSetting(bool playMusic) override;
    // The joystick-size label: the nearest whole percent, an exact half to the even one.
    static std::string SizeLabel(float percent);
};

}  // namespace hd
