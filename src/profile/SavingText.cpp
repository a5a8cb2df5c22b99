// Hides itself on a dot tick once no cloud write is under way.
#include "profile/SavingText.h"

#include "platform/ui/Text.h"
#include "profile/SaveAndLoad.h"

namespace hd {

Ref<SavingText> SavingText::Current;

namespace {
bool Saving() { return SaveAndLoad::SaL && SaveAndLoad::SaL->IsSaving; }
}  // namespace

void SavingText::Show(bool on) {
    if (SavingText* indicator = Current.Get()) indicator->Object().SetActive(on);
}

// At creation, not before the first frame: a scene loaded at the end of a frame is drawn once
// before any of its first-frame calls run.
void SavingText::Created() {
    Current = Ref<SavingText>(this);
    if (!Saving()) Object().SetActive(false);
}

void SavingText::FrameUpdate() {
    float now = static_cast<float>(Clock::Now());
    if (now < NextDot || !OwnText) return;
    NextDot = now + 0.5f;
    if (Dots == 3) {
        OwnText->SetText("Saving");
        Dots = 0;
    } else {
        OwnText->SetText(OwnText->Value() + ".");
        ++Dots;
    }
    if (!Saving()) Object().SetActive(false);
}

}  // namespace hd
