// Steering by joystick or touch position, the ability button, and walking with obstacles.
#include <algorithm>
#include <cmath>

#include "platform/input/Input.h"
#include "platform/render/Animator.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiSystem.h"
#include "profile/SaveAndLoad.h"
#include "run/PlayerMovementNew.h"

namespace hd {
namespace {

// A finger this far beyond its own radius from the joystick takes hold of it.
constexpr float JoystickCatchRadius = 140;
// The knob sits exactly this far from the base's centre while a finger steers, since only the
// finger's direction counts and not how far it is dragged.
constexpr float KnobTravel = 50;

// Degrees counter-clockwise from the positive x axis, between -180 and 180: from (0, 0) to (0, 5)
// gives 90.
float AngleTo(Vec2 from, Vec2 to) { return std::atan2(to.y - from.y, to.x - from.x) * RadToDeg; }

// The touch's own size widens the reach: with radius 20, variance 5 and a reach of 140, a finger
// counts up to 165 from the centre.
bool Within(const Touch& t, Vec2 centre, float reach) {
    return (t.Position - centre).Length() < t.Radius + reach + t.RadiusVariance;
}

}  // namespace

// The request is rebuilt from nothing each frame, so the handlers below only ever raise it, and
// letting go needs no code of its own.
void PlayerMovementNew::InputStep() {
    TouchingAbility = false;
    if (SaveAndLoad::SaL->UsingJoystick) {
        JoystickInput();
    } else {
        TouchInput();
    }
    // Space held asks for the ability as a finger on the button would, without steering.
    if (Input::KeyHeld(Key::Space)) TouchingAbility = true;
}

void PlayerMovementNew::JoystickInput() {
    const std::vector<Touch>& touches = Input::Touches();
    if (touches.empty()) {
        JoystickFingerNum = -1;
        if (Joystick2) Joystick2->SetLocalPosition({0, 0, 0});
        return;
    }
    bool steeringHeld = false;
    for (const Touch& t : touches) steeringHeld |= t.FingerId == JoystickFingerNum;
    // Must come before the loop below: once the steering finger has lifted, another one near the
    // base can take over in the same frame.
    if (!steeringHeld) JoystickFingerNum = -1;

    Vec2 base = Joystick ? Joystick->Trans().Position().XY() : Vec2{};
    Vec2 button = AbilityButton ? AbilityButton->Position().XY() : Vec2{};
    for (const Touch& t : touches) {
        // The reach matters only for taking hold. After that the finger is known by its id and
        // steers however far it strays.
        if (JoystickFingerNum == -1 && Within(t, base, JoystickCatchRadius)) JoystickFingerNum = t.FingerId;
        if (t.FingerId == JoystickFingerNum) {
            VarTransform->SetRotation(AngleTo(base, t.Position));
            Vec2 knob = base + (t.Position - base).Normalized() * KnobTravel;
            if (Joystick2) Joystick2->SetPosition({knob.x, knob.y, 0});
        } else if (Within(t, button, AbilityButtonReach) && !TouchingAbility && Input::Axis("Move") != 0) {
            TouchingAbility = true;
        }
    }
}

std::vector<Touch> PlayerMovementNew::FieldTouches() {
    const std::vector<Touch>& touches = Input::Touches();
    // Lifted fingers are forgotten before new presses are added, or a later touch given the same
    // id would be ignored as a button's.
    std::erase_if(ButtonFingers_, [&](int finger) {
        return std::none_of(touches.begin(), touches.end(), [&](const Touch& t) { return t.FingerId == finger; });
    });
    if (!touches.empty()) {
        for (const TouchEdge& down : Input::Current().Downs()) {
            if (UiSystem::InteractableControlAt(down.Position)) ButtonFingers_.push_back(down.FingerId);
        }
    }
    std::vector<Touch> field;
    for (const Touch& t : touches) {
        if (std::find(ButtonFingers_.begin(), ButtonFingers_.end(), t.FingerId) == ButtonFingers_.end())
            field.push_back(t);
    }
    return field;
}

void PlayerMovementNew::TouchInput() {
    const std::vector<Touch> touches = FieldTouches();
    if (touches.empty()) {
        JoystickFingerNum = -1;
        return;
    }
    Camera* camera = Camera::Main();
    Vec3 point = camera ? camera->ScreenToWorld(touches.front().Position) : Vec3{};
    VarTransform->SetRotation(AngleTo(VarTransform->Position().XY(), point.XY()));
    // Any value but -1 tells MovementStep to walk; here 0 is only that flag, not a finger's id.
    JoystickFingerNum = 0;
    if (touches.size() >= 2) TouchingAbility = true;
}

void PlayerMovementNew::MovementStep() {
    if (JoystickFingerNum == -1) {
        if (Walking) {
            Walking = false;
            if (OwnAnim) OwnAnim->SetEnabled(false);
            if (OwnSprite) OwnSprite->SetSprite(CurrentStanding);
        }
        return;
    }
    if (!Walking) {
        Walking = true;
        if (OwnAnim) OwnAnim->SetEnabled(true);
    }
    float step = MovementSpeed * Clock::FrameTime();
    // The ray is as long as this frame's step, so only an obstacle the step would reach blocks it:
    // at speed 3 and a frame of 0.02 s, 0.06 units. Phase walks on despite a hit.
    RayHit = Physics::RayCast(VarTransform->Position().XY(), VarTransform->Right(), step, ObjectLayerMask);
    if (!RayHit || AbilityInUse(AbilityKind::Phase)) {
        VarTransform->Translate({step, 0, 0});
    } else if (RayHit.Distance > 0.075f) {
        // A fixed creep per frame, so the character edges up to the obstacle.
        VarTransform->Translate({0.005f, 0, 0});
    }
}

}  // namespace hd
