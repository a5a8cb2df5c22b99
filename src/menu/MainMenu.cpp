// Main menu operations bound to the menu scene's widgets.
#include "menu/MainMenu.h"

#include <cmath>

#include "menu/Shop.h"
#include "platform/audio/AudioSource.h"
#include "platform/input/Input.h"
#include "platform/scene/World.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Scrollbar.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "profile/ButtonSound.h"
#include "profile/SaveAndLoad.h"
#include "profile/SignInDots.h"

namespace hd {
namespace {

// Menu buttons and the back key land here and turn panels on and off, so that the main, options or
// shop panel replaces the one before. Option handlers write straight into the shared profile,
// SaveAndLoad::SaL, which has to exist by then, and leaving the options saves it. The profile side
// calls back through the ProfileView overrides to reveal the menu, show the balance and settle the
// music. The menu music is looked up by camera name at each use, and a missing camera or source
// means silence.
AudioSource* MenuMusic() {
    SceneObject* camera = World::Current().Find("Main Camera");
    return camera ? camera->Get<AudioSource>() : nullptr;
}

void SetActive(const Ref<SceneObject>& o, bool on) {
    if (o) o->SetActive(on);
}

}  // namespace

// A size of 1.125 arrives as 112.5 and reads "112%", while 113.5 reads "114%".
std::string MainMenu::SizeLabel(float percent) {
    // nearbyint rounds an exact half to the even neighbour in the default rounding mode.
    return std::to_string(static_cast<long>(std::nearbyint(percent))) + "%";
}

void MainMenu::FrameUpdate() {
    if (!Input::BackKeyDown()) return;
    // The main panel is asked first, then the options; anything else goes to the shop, whose
    // BackButton decides between closing a list and leaving. The class is written hd::Shop because
    // the member function Shop hides its name here.
    if (BackKeyQuits()) {
        Quit();
    } else if (OptionsObject && OptionsObject->ActiveInHierarchy()) {
        OptionsBack();
    } else if (hd::Shop* shop = ShopObject ? ShopObject->Get<hd::Shop>() : nullptr) {
        shop->BackButton();
    }
}

bool MainMenu::BackKeyQuits() const {
    return MainObject && MainObject->ActiveInHierarchy();
}

void MainMenu::ButtonSound() { PlayButtonSound(SoundEffects.Get(), MenuButtonPressed); }

void MainMenu::PurchaseSound() {
    if (SaveAndLoad::SaL->PlaySound && SoundEffects && BuySound) SoundEffects->PlayOneShot(BuySound);
}

void MainMenu::Play() {
    ButtonSound();
    World::Current().LoadScene(1);
}

void MainMenu::Shop() {
    ButtonSound();
    SetActive(MainObject, false);
    SetActive(ShopObject, true);
}

void MainMenu::ShowOptions() {
    ButtonSound();
    SetActive(OptionsObject, true);
    SetActive(MainObject, false);
    SaveAndLoad& profile = *SaveAndLoad::SaL;
    // The scrollbar holds the size less one, the inverse of ChangeJoystickSize: a size of 1.25
    // sets 0.25 and is labelled "125%".
    if (JoystickSizeSlider) JoystickSizeSlider->SetValue(profile.JoystickSize - 1);
    if (JoystickSizeText) JoystickSizeText->SetText(SizeLabel(profile.JoystickSize * 100));
    if (UseJoystickT) UseJoystickT->SetIsOn(profile.UsingJoystick);
    if (PlaySoundT) PlaySoundT->SetIsOn(profile.PlaySound);
    if (PlayMusicT) PlayMusicT->SetIsOn(profile.PlayMusic);
}

void MainMenu::OptionsBack() {
    ButtonSound();
    SetActive(OptionsObject, false);
    SetActive(MainObject, true);
    // The option handlers change the profile in memory only; this is where their changes are
    // saved.
    SaveAndLoad::SaL->Save();
}

void MainMenu::ShowAchievements() {
    ButtonSound();
    SaveAndLoad::ShowAchievementsUI();
}

void MainMenu::ShowLeaderboards() {
    ButtonSound();
    SaveAndLoad::ShowLeaderboardsUI();
}

void MainMenu::Quit() {
    ButtonSound();
    World::Current().Quit();
}

void MainMenu::PlayMusic() {
    ButtonSound();
    bool on = PlayMusicT && PlayMusicT->IsOn();
    SaveAndLoad::SaL->PlayMusic = on;
    if (AudioSource* music = MenuMusic()) on ? music->Play() : music->Stop();
}

void MainMenu::PlaySound() {
    // The setting is stored before the click is considered, so switching sound on is heard and
    // switching it off is not.
    SaveAndLoad::SaL->PlaySound = PlaySoundT && PlaySoundT->IsOn();
    if (SaveAndLoad::SaL->PlaySound) ButtonSound();
}

void MainMenu::UsingJoystickButton() {
    ButtonSound();
    SaveAndLoad::SaL->UsingJoystick = UseJoystickT && UseJoystickT->IsOn();
}

void MainMenu::ChangeJoystickSize() {
    // Without a scrollbar the value falls back to 0.5, giving a size of 1.5 and the label "150%".
    float v = JoystickSizeSlider ? JoystickSizeSlider->Value() : 0.5f;
    if (JoystickSizeText) JoystickSizeText->SetText(SizeLabel(100 + v * 100));
    SaveAndLoad::SaL->JoystickSize = v + 1;
}

void MainMenu::ScrollShop() {
    float v = PlayerSkinsSlider ? PlayerSkinsSlider->Value() : 0;
    hd::Shop* shop = ShopObject ? ShopObject->Get<hd::Shop>() : nullptr;
    bool playerSkins = shop && shop->ShopSkins && shop->ShopSkins->ActiveInHierarchy();
    const Ref<RectTransform>& list = playerSkins ? ScrollPlayerSkins : ScrollZombieSkins;
    // The content moves left as the value grows: 0.5 puts it at -450.
    if (list) list->SetAnchoredPosition({v * -SkinListTravel, 0});
}

void MainMenu::ShopBack() {
    // The back key can reach this through the shop while the shop panel is hidden, and the main
    // panel must not appear then.
    if (!ShopObject || !ShopObject->ActiveInHierarchy()) return;
    SetActive(MainObject, true);
    SetActive(ShopObject, false);
}

void MainMenu::RevealMenu() {
    SetActive(SigningInLabel, false);
    SetActive(SigningInPicture, false);
    SetActive(MainObject, true);
    SetActive(MoneyPlate, true);
    if (MoneyText) MoneyText->Object().SetActive(true);
}

void MainMenu::ShowBalance(int32_t money) {
    if (MoneyText) MoneyText->SetText(std::to_string(money));
}

void MainMenu::ShowLoadingText() {
    if (!SigningInLabel) return;
    if (Text* text = SigningInLabel->Get<Text>()) text->SetText("Loading cloud data!");
    if (SignInDots* dots = SigningInLabel->Get<SignInDots>()) dots->Dots = 0;
}

// A source that already plays, perhaps started by MusicStarter, is left to run on.
void MainMenu::FollowMusicSetting(bool playMusic) {
    AudioSource* music = MenuMusic();
    if (!music) return;
    if (!playMusic) {
        music->Stop();
    } else if (!music->IsPlaying()) {
        music->Play();
    }
}

}  // namespace hd
