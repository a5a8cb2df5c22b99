// Steers by scoring sixteen headings: away from zombies and obstacles, towards coins, keeping
// its course when nothing matters; holds the ability when a zombie is about to reach it.
#include "app/Autoplay.h"

#include <cmath>

#include "enemies/Zombie.h"
#include "pickups/Coin.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiSystem.h"
#include "profile/SaveAndLoad.h"
#include "run/PlayerMovementNew.h"

namespace hd {
namespace {
// Distinct ids let steering, ability and button touches be down at the same time.
constexpr int SteerFinger = 9001;
constexpr int AbilityFinger = 9002;
constexpr int PressFinger = 9003;
}  // namespace

void Autoplay::BeforeInput() {
    Input& input = world_.GetInput();
    // A press spans two calls: the finger goes down in one and is lifted at the start of the next,
    // before anything else is decided.
    if (pressing_) {
        input.FingerUp(PressFinger);
        pressing_ = false;
    }
    PlayerMovementNew* run = PlayerMovementNew::PlayerVar.Get();
    // A quit, a stop signal's too, ends the player's turn: while the game waits for its last save,
    // nothing more is pressed or used.
    if (world_.QuitRequested()) {
        if (run) {
            Steer(*run, {});
            UseAbility(*run, false);
        }
        return;
    }
    if (world_.SceneIndex() == 0) {
        PressWhenReady("Canvas/Main/Play");
        return;
    }
    if (!run) return;
    if (run->Dying) {
        Steer(*run, {});
        UseAbility(*run, false);
        PressWhenReady("Canvas/DeathButtons/Restart");
        return;
    }
    if (run->Paused) {
        PressWhenReady("Canvas/DeathButtons/Resume");
        return;
    }
    Play(*run);
}

// Does nothing while the button is missing or not pressable; BeforeInput simply tries again on a
// later call.
void Autoplay::PressWhenReady(const char* path) {
    SceneObject* target = world_.Find(path);
    if (!target || !UiSystem::IsPressable(*target)) return;
    world_.GetInput().FingerDown(PressFinger, target->Get<RectTransform>()->WorldRect().Center());
    pressing_ = true;
}

Vec2 Autoplay::ChooseDirection(PlayerMovementNew& run) {
    Vec2 me = run.VarTransform->Position().XY();
    Vec2 coinAt;
    // Both the search radius and the mark for no coin found: it drops below 5 only when one is
    // nearer than that.
    float coinDistance = 5;
    for (SceneObject* root : world_.Roots()) {
        Coin* coin = root->Get<Coin>();
        if (!coin) continue;
        float d = (root->Trans().Position().XY() - me).Length();
        if (d < coinDistance) {
            coinDistance = d;
            coinAt = root->Trans().Position().XY();
        }
    }
    Vec2 best = heading_;
    float bestScore = -1e9f;
    for (int i = 0; i < 16; ++i) {
        Vec2 dir = Rotate({1, 0}, static_cast<float>(i) * 22.5f);
        // Keeping the course earns 0.3 and turning straight back costs 0.3, enough to decide only
        // when little else matters.
        float score = 0.3f * (dir.x * heading_.x + dir.y * heading_.y);
        for (const Ref<Zombie>& z : run.ZombieList) {
            if (!z) continue;
            Vec2 away = z->Trans().Position().XY() - me;
            float d = away.Length();
            // Far zombies are ignored, and one exactly on the player has no direction to divide
            // out.
            if (d > 6 || d < 1e-4f) continue;
            float towards = (dir.x * away.x + dir.y * away.y) / d;
            // Straight towards a zombie at distance 1 costs 3 / 1.2 = 2.5, at distance 2 about
            // 0.71; heading directly away earns the same amount.
            score -= towards * 3.0f / (d * d + 0.2f);
        }
        if (coinDistance < 5) {
            Vec2 to = (coinAt - me).Normalized();
            // A coin straight ahead at distance 1 adds 0.8 / 1.5, about 0.53, so a close zombie
            // outweighs it.
            score += 0.8f * (dir.x * to.x + dir.y * to.y) / (coinDistance + 0.5f);
        }
        RayHit hit = Physics::RayCast(me, dir, 1.6f, run.ObjectLayerMask);
        // An obstacle 0.6 ahead costs 4.0; one at the ray's full reach of 1.6 costs nothing.
        if (hit) score -= 4.0f * (1.6f - hit.Distance);
        if (score > bestScore) {
            bestScore = score;
            best = dir;
        }
    }
    // Remembered for the next call's course bonus, which damps flicker between headings of similar
    // score.
    heading_ = best;
    return best;
}

void Autoplay::Play(PlayerMovementNew& run) {
    Steer(run, ChooseDirection(run));
    float nearest = 1e9f;
    Vec2 me = run.VarTransform->Position().XY();
    for (const Ref<Zombie>& z : run.ZombieList) {
        if (z) nearest = std::min(nearest, (z->Trans().Position().XY() - me).Length());
    }
    // The hold ends as soon as either condition fails: no zombie within 1, or power down to 0.5.
    UseAbility(run, nearest < 1.0f && run.AbilityPower > 0.5f);
}

void Autoplay::Steer(PlayerMovementNew& run, Vec2 direction) {
    Input& input = world_.GetInput();
    // The zero vector means let go; headings from ChooseDirection have length 1 and pass.
    if (direction.Length() < 0.5f) {
        if (steering_) input.FingerUp(SteerFinger);
        steering_ = false;
        return;
    }
    Vec2 at;
    // With the joystick the finger goes 100 units from its position; otherwise it points at a spot
    // two world units from the player, converted to the screen.
    if (SaveAndLoad::SaL->UsingJoystick && run.Joystick) {
        at = run.Joystick->Trans().Position().XY() + direction * 100;
    } else if (Camera* camera = Camera::Main()) {
        Vec3 p = run.VarTransform->Position();
        at = camera->WorldToScreen({p.x + direction.x * 2, p.y + direction.y * 2, 0});
    }
    if (steering_) {
        input.FingerMove(SteerFinger, at);
    } else {
        input.FingerDown(SteerFinger, at);
        steering_ = true;
    }
}

// Acts only on a change, so repeated calls with the same wish send no further touches. Letting go
// does not need the button, which may be gone by then.
void Autoplay::UseAbility(PlayerMovementNew& run, bool want) {
    Input& input = world_.GetInput();
    if (want && !holdingAbility_ && run.AbilityButton) {
        input.FingerDown(AbilityFinger, run.AbilityButton->Position().XY());
        holdingAbility_ = true;
    } else if (!want && holdingAbility_) {
        input.FingerUp(AbilityFinger);
        holdingAbility_ = false;
    }
}

}  // namespace hd
