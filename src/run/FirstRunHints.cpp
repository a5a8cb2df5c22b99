// The hints read the profile once, at the start of the run: a best time means the player has
// been here before, so no profile field of its own is needed. Their time counts only while they
// can be seen.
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
    hint.Done = true;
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
    bool joystick = profile.UsingJoystick;
    if (Move.Label) Move.Label->SetText(joystick ? "drag to move" : "touch where you want to go");
    // With the joystick the button takes the ability; without, any second finger does.
    if (Ability.Label) {
        Ability.Label->SetText(joystick ? "coins charge your ability:\nhold the button to use it"
                                        : "coins charge your ability:\na second finger uses it");
    }
    // Without the joystick the hint keeps the anchored place it was built with, low in the middle.
    if (joystick && Run->Joystick && Move.Object) {
        Vec3 base = Run->Joystick->Trans().Position();
        Move.Object->Trans().SetPosition({base.x, base.y + AboveJoystick, base.z});
    }
}

void FirstRunHints::FrameUpdate() {
    if (!Run) return;
    bool covered = Run->DeathButtons && Run->DeathButtons->ActiveInHierarchy();
    Step(Move, Run->Walking, MoveSeconds, covered);
    Step(Ability, Run->UsingAbility, AbilitySeconds, covered);
}

void FirstRunHints::Step(Hint& hint, bool used, float showFor, bool covered) {
    if (!hint.Object || hint.Done) return;
    hint.Object->SetActive(!covered);
    if (covered) return;
    float dt = Clock::FrameTime();
    hint.Shown += dt;
    if (hint.Fading < 0 && (used || hint.Shown >= showFor)) hint.Fading = 0;
    if (hint.Fading < 0) return;
    hint.Fading += dt;
    float left = 1 - hint.Fading / FadeSeconds;
    if (left <= 0) {
        Hide(hint);
        return;
    }
    if (hint.Back) hint.Back->Colour.a = Palette::Shade.a * left;
    if (hint.Label) hint.Label->Colour.a = left;
}

}  // namespace hd
