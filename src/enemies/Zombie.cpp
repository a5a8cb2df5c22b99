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
    if (run.AbilityInUse(2) && !run.HasUpgrade(8)) {
        MovementSpeed *= 0.25f;
        TurnSpeed *= 0.25f;
    }
    run.TempFloat = BearingDegrees(VarTransform->Position(), run.VarTransform->Position());
    VarTransform->SetRotation(run.TempFloat);
}

void Zombie::FrameUpdate() {
    PlayerMovementNew& run = *PlayerMovementNew::PlayerVar;
    bool frozen = run.AbilityInUse(2) && run.HasUpgrade(8);
    if (!run.Paused && !frozen) Steer();
    Range();
}

void Zombie::Steer() {
    PlayerMovementNew& run = *PlayerMovementNew::PlayerVar;
    // Resolved once: every arrow on a reference is a look-up, and this runs for every zombie.
    Transform& me = *VarTransform;
    float dt = Clock::FrameTime();
    run.TempFloat = BearingDegrees(me.Position(), run.VarTransform->Position());
    me.SetRotation(BlendRotation(me.Rotation(), run.TempFloat, TurnSpeed * dt));
    Vec2 at = me.Position().XY();
    float probe = 10 * dt;
    Vec3 step;
    if (!Physics::RayCast(at, me.Right(), probe, ObjectLayerMask)) {
        step = {1, 0, 0};
    } else if (Vec2 left = me.Up(); !Physics::RayCast(at, left, probe, ObjectLayerMask)) {
        step = {0, 1, 0};
    } else if (!Physics::RayCast(at, -left, probe, ObjectLayerMask)) {
        step = {0, -1, 0};
    } else {
        return;
    }
    me.Translate(step * (MovementSpeed * dt));
}

void Zombie::Range() {
    PlayerMovementNew& run = *PlayerMovementNew::PlayerVar;
    Transform& me = *VarTransform;
    Vec3 here = me.Position();
    run.TempFloat = Distance2D(run.VarTransform->Position(), here);
    float d = run.TempFloat;
    if (d >= 11) {
        RemoveSelf();
        return;
    }
    if (d <= 0.3f) {
        if (run.AbilityInUse(0) && run.HasUpgrade(2) && d >= 0.15f) return;
        if (run.AbilityInUse(4)) return;
        if (run.AbilityInUse(1) && run.HasUpgrade(3)) {
            run.AbilityPower = std::max(0.0f, run.AbilityPower - 2.5f * run.AbilityUseModifier * Clock::FrameTime());
            run.ShowCharge();
            return;
        }
        run.Death();
        return;
    }
    if (run.ZombieList.FirstCloserThan(here, 0.1f, &me)) RemoveSelf();
}

void Zombie::RemoveSelf() {
    PlayerMovementNew& run = *PlayerMovementNew::PlayerVar;
    run.ZombieList.Remove(*this);
    if (VarGO) World::Current().Destroy(*VarGO);
}

}  // namespace hd
