// Zombie set-up and pursuit; contact ends the run unless an ability protects the character.
#include "enemies/Zombie.h"

#include <algorithm>
#include <cmath>

#include "platform/random/Random.h"
#include "platform/render/Animator.h"
#include "platform/scene/World.h"
#include "run/PlayerMovementNew.h"

namespace hd {
namespace {

float BearingDegrees(Vec3 from, Vec3 to) { return std::atan2(to.y - from.y, to.x - from.x) * RadToDeg; }

}  // namespace

void Zombie::BeforeFirstFrame() {
    PlayerMovementNew& run = *PlayerMovementNew::PlayerVar;
    if (!run.ActiveZombieSkins.empty() && OwnAnim) {
        int k = Random::Range(0, static_cast<int>(run.ActiveZombieSkins.size()));
        OwnAnim->Play(run.ZombieAnimations[static_cast<std::size_t>(run.ActiveZombieSkins[static_cast<std::size_t>(k)])]);
    }
    float r = Random::Range(0.0f, 100.0f);
    if (r <= 25 && run.Walking && run.CoinObject) {
        World::Current().Clone(*run.CoinObject, VarTransform->Position(), Random::Range(-45.0f, 45.0f));
    }
    float t = run.SurvivalTime();
    MovementSpeed = std::min(MovementSpeed + t / 120, 1.5f);
    TurnSpeed = std::min(TurnSpeed + t / 80, 2.5f);
    TurnSpeed += Random::Range(-0.25f * TurnSpeed, 0.5f * TurnSpeed);
    MovementSpeed += Random::Range(-0.25f * MovementSpeed, 0.5f * MovementSpeed);
    if (run.AbilityUnderWay(AbilityKind::Timepause) && !run.HasUpgrade(UpgradeSlot::TimepauseFreeze)) {
        MovementSpeed *= 0.25f;
        TurnSpeed *= 0.25f;
    }
    run.TempFloat = BearingDegrees(VarTransform->Position(), run.VarTransform->Position());
    VarTransform->SetRotation(run.TempFloat);
}

// The zombie's frame in file-local steps, which the compiler folds into the one frame update
// (separate calls cost a measurable share of a zombie's frame).
namespace {

// A step towards the character; left, then right, when the way ahead is blocked.
void Steer(const Zombie& z, PlayerMovementNew& run, Transform& me, Vec3 character) {
    float dt = Clock::FrameTime();
    Vec3 here = me.Position();
    run.TempFloat = BearingDegrees(here, character);
    float heading = BlendRotation(me.Rotation(), run.TempFloat, z.TurnSpeed * dt);
    Vec2 at = here.XY();
    float probe = 10 * dt;
    // The zombie's own axes after the turn, as its transform would give them.
    Vec2 step;
    if (Vec2 forward = Rotate({1, 0}, heading); !Physics::RayCast(at, forward, probe, z.ObjectLayerMask)) {
        step = forward;
    } else if (Vec2 left = Rotate({0, 1}, heading); !Physics::RayCast(at, left, probe, z.ObjectLayerMask)) {
        step = left;
    } else if (!Physics::RayCast(at, -left, probe, z.ObjectLayerMask)) {
        step = -left;
    } else {
        me.SetRotation(heading);
        return;
    }
    step = step * (z.MovementSpeed * dt);
    me.SetPositionAndRotation({here.x + step.x, here.y + step.y, here.z}, heading);
}

// Contact and range; true when the zombie leaves the field (out of range, or on another one).
bool Range(PlayerMovementNew& run, const Transform& me, Vec3 character) {
    Vec3 here = me.Position();
    run.TempFloat = Distance2D(character, here);
    float d = run.TempFloat;
    if (d >= PlayerMovementNew::DespawnRange) return true;
    if (d <= 0.3f) {
        if (run.AbilityInUse(AbilityKind::Sprint) && run.HasUpgrade(UpgradeSlot::SprintCloseCall) && d >= 0.15f)
            return false;
        if (run.AbilityInUse(AbilityKind::Shield)) return false;
        if (run.AbilityInUse(AbilityKind::Phase) && run.HasUpgrade(UpgradeSlot::PhaseContactDrains)) {
            run.AbilityPower = std::max(0.0f, run.AbilityPower - 2.5f * run.AbilityUseModifier * Clock::FrameTime());
            run.ShowCharge();
            return false;
        }
        run.Death();
        return false;
    }
    return run.ZombieList.FirstCloserThan(here, 0.1f, &me) != nullptr;
}

}  // namespace

void Zombie::FrameUpdate() {
    // Resolved once: every arrow on a reference is a look-up, and this runs for every zombie.
    PlayerMovementNew& run = *PlayerMovementNew::PlayerVar;
    Transform& me = *VarTransform;
    Vec3 character = run.VarTransform->Position();
    bool frozen = run.AbilityInUse(AbilityKind::Timepause) && run.HasUpgrade(UpgradeSlot::TimepauseFreeze);
    if (!run.Paused && !frozen) Steer(*this, run, me, character);
    if (Range(run, me, character)) RemoveSelf();
}

void Zombie::RemoveSelf() {
    PlayerMovementNew& run = *PlayerMovementNew::PlayerVar;
    run.ZombieList.Remove(*this);
    if (VarGO) World::Current().Destroy(*VarGO);
}

}  // namespace hd
