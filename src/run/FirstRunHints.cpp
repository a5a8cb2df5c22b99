// The hints read the profile once, at the start of the run: a best time means the player has
// been here before, so no profile field of its own is needed.
#include "run/FirstRunHints.h"

#include <algorithm>

#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiBuild.h"
#include "profile/SaveAndLoad.h"
#include "run/PlayerMovementNew.h"

namespace hd {
namespace {

// Above the joystick's base, clear of the finger that drags it.
constexpr float AboveJoystick = 250;

void Hide(FirstRunHints::Hint& hint) {
    if (hint.Object) hint.Object->SetActive(false);
}

}  // namespace

void FirstRunHints::BeforeFirstFrame() {
    const SaveAndLoad& profile = *SaveAndLoad::SaL;
    if (profile.BestTime > 0 || !Run) {
        Hide(Move);
        Hide(Ability);
        SetEnabled(false);
        return;
    }
    shownAt_ = static_cast<float>(Clock::Now());
    if (Move.Label) Move.Label->SetText(profile.UsingJoystick ? "drag to move" : "touch where you want to go");
    // Without the joystick the hint keeps the anchored place it was built with, low in the middle.
    if (profile.UsingJoystick && Run->Joystick && Move.Object) {
        Vec3 base = Run->Joystick->Trans().Position();
        Move.Object->Trans().SetPosition({base.x, base.y + AboveJoystick, base.z});
    }
}

void FirstRunHints::FrameUpdate() {
    if (!Run) return;
    Step(Move, Run->Walking, MoveSeconds);
    Step(Ability, Run->UsingAbility, AbilitySeconds);
}

void FirstRunHints::Step(Hint& hint, bool used, float showFor) {
    if (!hint.Object || !hint.Object->ActiveSelf()) return;
    float now = static_cast<float>(Clock::Now());
    if (hint.FadeStart < 0 && (used || now - shownAt_ >= showFor)) hint.FadeStart = now;
    if (hint.FadeStart < 0) return;
    float left = 1 - (now - hint.FadeStart) / FadeSeconds;
    if (left <= 0) {
        Hide(hint);
        return;
    }
    if (hint.Back) hint.Back->Colour.a = Palette::Shade.a * left;
    if (hint.Label) hint.Label->Colour.a = left;
}

}  // namespace hd
