// Start of a run and the order of the run controller's frame.
#include "run/PlayerMovementNew.h"

#include <cassert>

#include "enemies/Zombie.h"
#include "pickups/DirtSpawner.h"
#include "platform/audio/AudioSource.h"
#include "platform/render/Animator.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/World.h"
#include "platform/ui/Image.h"
#include "platform/ui/NumberFormat.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "profile/GPGSIds.h"
#include "profile/SaveAndLoad.h"

namespace hd {

// Prepares a run from the saved profile, then drives it frame by frame. Setup copies the settings,
// skin, ability and zombie skins that the later steps read from this object. A frame takes the
// back key first, then obstacles, input, the ability, movement and zombies, so zombies are placed
// from where the character stands after its step. Dying or pausing cuts later frames down to the
// back key.
Ref<PlayerMovementNew> PlayerMovementNew::PlayerVar;

void PlayerMovementNew::Created() {
    assert(SaveAndLoad::SaL && "the run needs the profile keeper");
    SaveAndLoad& profile = *SaveAndLoad::SaL;
    if (profile.PlayMusic && MusicAudio) MusicAudio->Play();
    if (!profile.UsingJoystick && JoystickControls) JoystickControls->SetActive(false);
    if (Joystick) Joystick->Trans().SetPosition({300 * profile.JoystickSize, 300 * profile.JoystickSize, 0});
    PlayerVar = Ref<PlayerMovementNew>(this);
    StartTime = static_cast<float>(Clock::Now());
    AbilityNum = profile.ActiveAbility;

    int skin = profile.ActiveSkin;
    // The skin indexes this table and SkinAnimations unchecked, so it must be a valid index in
    // both.
    CurrentStanding = StandingSprite[static_cast<std::size_t>(skin)];
    if (OwnSprite) OwnSprite->SetSprite(CurrentStanding);
    if (OwnAnim) OwnAnim->Play(SkinAnimations[static_cast<std::size_t>(skin)]);
    if (skin >= SaveAndLoad::FirstApocalypticSkin) {
        SceneObject* art = VarTransform ? VarTransform->Object().Child("Player Art") : nullptr;
        if (DirtSpawner* dirt = art ? art->Get<DirtSpawner>() : nullptr) dirt->SetEnabled(true);
    }

    if (HasUpgrade(UpgradeSlot::Drain(AbilityNum))) AbilityUseModifier = 0.7f;
    // AbilityNum is the index, so the order here must match the AbilityKind values. Sprint is left
    // out by the test below and keeps the image already on the icon.
    const Sprite* icons[AbilityKind::Count] = {nullptr, PhaseIcon, TimepauseIcon, MagnetIcon, ShieldIcon};
    if (AbilityNum > AbilityKind::Sprint && AbilityIcon) AbilityIcon->Sprite = icons[AbilityNum];

    for (int i = 0; i < SaveAndLoad::ZombieSkinCount; ++i) {
        if (FlagAt(profile.ActiveZombieSkins, i)) ActiveZombieSkins.push_back(i);
    }
    if (ActiveZombieSkins.size() > 4) SaveAndLoad::UnlockAchievement(GPGSIds::achievement_zombie_festival);
}

void PlayerMovementNew::FrameUpdate() {
    if (Dying || Paused) {
        BackKey();
        return;
    }
    BackKey();
    // The guard above let through only an unpaused run, so true here means BackKey has just paused
    // it. The rest of this frame still runs, except the ability step.
    bool pausedNow = Paused;
    if (SurviveTime) SurviveTime->SetText(FormatN1(SurvivalTime()));
    ObstacleSpawning();
    InputStep();
    // With UsingAbility just cleared by the pause and the button still held, the step
    // would start the use a second time.
    if (!pausedNow) AbilityStep();
    MovementStep();
    ZombieSpawning();
}

float PlayerMovementNew::SurvivalTime() const { return static_cast<float>(Clock::Now()) - StartTime; }

bool PlayerMovementNew::Running() const {
    return !Dying && !Paused && !(DeathButtons && DeathButtons->ActiveInHierarchy());
}

void PlayerMovementNew::ShowCharge() {
    // A charge of 10 gives the bar its full width, and 5 gives half.
    if (AbiltyBarTransform) AbiltyBarTransform->SetLocalScale(Vec3{AbilityPower / 10, 1, 1});
}

bool PlayerMovementNew::HasUpgrade(int slot) const {
    return SaveAndLoad::SaL && FlagAt(SaveAndLoad::SaL->AbilityUpgrades, slot);
}

void PlayerMovementNew::SetZombieAnimSpeeds(float speed) {
    for (const Ref<Zombie>& z : ZombieList) {
        if (z && z->OwnAnim) z->OwnAnim->Speed = speed;
    }
}

// Multiplies the current values, so a change is undone by the inverse factor: a speed of 2 scaled
// by 0.25 is 0.5, and 4 brings it back to 2.
void PlayerMovementNew::ScaleZombieSpeeds(float factor) {
    for (const Ref<Zombie>& z : ZombieList) {
        if (!z) continue;
        z->MovementSpeed *= factor;
        z->TurnSpeed *= factor;
    }
}

}  // namespace hd
