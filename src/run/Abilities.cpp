// The ability step: a use starts, drains the charge, clones its effects and ends.
#include <algorithm>

#include "enemies/Zombie.h"
#include "platform/audio/AudioSource.h"
#include "platform/render/Animator.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/World.h"
#include "platform/trace/Trace.h"
#include "profile/GPGSIds.h"
#include "profile/SaveAndLoad.h"
#include "run/PlayerMovementNew.h"

namespace hd {
namespace {

// By ability kind.
constexpr float DrainPerSecond[AbilityKind::Count] = {2.5f, 2.5f, 2.5f, 4.0f, 4.0f};
constexpr const char* KindName[AbilityKind::Count] = {"Sprint", "Phase", "Timepause", "Magnet", "Shield"};

// The clamp keeps the name lookup inside the table: a kind past the last is traced as Shield, a
// negative one as Sprint.
void TraceUse(int kind, const char* phase) {
    Trace::Emit("ability", {{"kind", KindName[std::clamp(kind, 0, AbilityKind::Count - 1)]}, {"phase", phase}});
}

}  // namespace

// Starting and draining share a branch, ending has its own. A held use that runs dry therefore
// ends on the next step, when the charge no longer exceeds EmptyCharge, even with the button still
// down. With a modifier of 1, a charge of 10 lasts Sprint about 10 / 2.5 = 4 s and Magnet about
// 2.5 s.
void PlayerMovementNew::AbilityStep() {
    // Guards the DrainPerSecond lookup below, which has no clamp of its own.
    if (AbilityNum < 0 || AbilityNum >= AbilityKind::Count) return;
    if (TouchingAbility && AbilityPower > EmptyCharge) {
        // Must come before the drain, because StartUse judges from the untouched charge whether
        // the bar was full.
        if (!UsingAbility) StartUse();
        AbilityPower += Clock::FrameTime() * -DrainPerSecond[AbilityNum] * AbilityUseModifier;
        CloneEffect();
        AbilityPower = std::max(AbilityPower, 0.0f);
        ShowCharge();
    } else if (UsingAbility) {
        EndUse();
    }
}

void PlayerMovementNew::StartUse() {
    if (SaveAndLoad::SaL->PlaySound && AbilitySoundEffects && !AbilitySoundEffects->IsPlaying()) {
        AbilitySoundEffects->Play();
    }
    UsingAbility = true;
    // Full is 10; the small tolerance accepts a bar that rounding left just short of it.
    AllOrNothingCheck = AbilityPower >= 9.99999f;
    TraceUse(AbilityNum, "start");
    switch (AbilityNum) {
        case AbilityKind::Sprint:
            MovementSpeed = HasUpgrade(UpgradeSlot::SprintFaster) ? 5.25f : 4.5f;
            break;
        case AbilityKind::Phase:
            if (OwnSprite) OwnSprite->Tint = {1, 1, 1, 0.5f};
            break;
        case AbilityKind::Timepause:
            if (HasUpgrade(UpgradeSlot::TimepauseFreeze)) {
                SetZombieAnimSpeeds(0);
            } else {
                SetZombieAnimSpeeds(0.25f);
                ScaleZombieSpeeds(0.25f);
            }
            break;
        case AbilityKind::Shield:
            if (ShieldSprite) {
                // The handle is kept so that EndUse can destroy this very clone.
                ShieldGO = Ref<SceneObject>(
                    World::Current().Clone(*ShieldSprite, VarTransform->Position(), VarTransform->Rotation()));
            }
            break;
        default: break;
    }
}

// Phase and Shield leave no trail, so they get no template here.
void PlayerMovementNew::CloneEffect() {
    TemplateRef effect = AbilityNum == AbilityKind::Sprint      ? SprintSprite
                         : AbilityNum == AbilityKind::Timepause ? TimepauseSprite
                         : AbilityNum == AbilityKind::Magnet    ? MagnetSprite
                                                                : nullptr;
    if (!effect) return;
    float now = static_cast<float>(Clock::Now());
    if (now < AbilityTempFloat) return;
    // The next time is absolute and outlives the use, so quick re-presses cannot clone faster than
    // ten a second for Sprint or four for the others.
    AbilityTempFloat = now + (AbilityNum == AbilityKind::Sprint ? 0.1f : 0.25f);
    World::Current().Clone(*effect, VarTransform->Position(), VarTransform->Rotation());
}

void PlayerMovementNew::EndUse() {
    UsingAbility = false;
    // Checked before PhaseStuckTest below can spend charge on a push-out: only draining by use
    // counts, and only from a full bar in one hold.
    if (AbilityPower <= EmptyCharge && AllOrNothingCheck)
        SaveAndLoad::UnlockAchievement(GPGSIds::achievement_all_or_nothing);
    AllOrNothingCheck = false;
    TraceUse(AbilityNum, "end");
    switch (AbilityNum) {
        case AbilityKind::Sprint:
            MovementSpeed = BaseSpeed;
            break;
        case AbilityKind::Phase:
            if (OwnSprite) OwnSprite->Tint = {1, 1, 1, 1};
            PhaseStuckTest();
            break;
        case AbilityKind::Timepause:
            SetZombieAnimSpeeds(1);
            // Undoes the slowdown from StartUse, 0.25 * 4 = 1. With the freeze upgrade the speeds
            // were not scaled there, so they must not be scaled here.
            if (!HasUpgrade(UpgradeSlot::TimepauseFreeze)) ScaleZombieSpeeds(4);
            break;
        case AbilityKind::Shield:
            if (ShieldGO) World::Current().Destroy(*ShieldGO);
            ShieldGO = nullptr;
            break;
        default: break;
    }
}

// Probes ahead in steps of 0.3 until a ray hits nothing, and returns that distance, also left in
// TempFloat. From 0.3, with hits at 0.3 and 0.6 and none at 0.9, the result is 0.9.
float PlayerMovementNew::StepOutOfObstacle(float firstStep) {
    // Bounded so that a field packed with obstacles can never hang the frame.
    constexpr int MaxSteps = 1000;
    Vec2 at = VarTransform->Position().XY();
    Vec2 facing = VarTransform->Right();
    TempFloat = firstStep;
    for (int i = 0; i < MaxSteps && Physics::RayCast(at + facing * TempFloat, facing, 0.01f, ObjectLayerMask); ++i) {
        TempFloat += 0.3f;
    }
    return TempFloat;
}

void PlayerMovementNew::PhaseStuckTest() {
    if (!Physics::RayCast(VarTransform->Position().XY(), VarTransform->Right(), 0.01f, ObjectLayerMask)) return;
    if (!HasUpgrade(UpgradeSlot::PhasePushOut)) {
        Death();
        return;
    }
    // The search begins one step out, since the ray above has just hit at the position itself.
    float t = StepOutOfObstacle(0.3f);
    VarTransform->Translate({t, 0, 0});
    // Each unit moved costs one unit of charge. The push happens even when the charge cannot cover
    // it: 0.5 left and 0.9 moved gives 0.
    AbilityPower = std::max(0.0f, AbilityPower - t);
    ShowCharge();
}

}  // namespace hd
