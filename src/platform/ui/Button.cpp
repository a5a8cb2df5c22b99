// Listeners run from a copy, so one may add or remove listeners of this button.
#include "platform/ui/Button.h"

namespace hd {

void Button::ApplyLook() const {
    Image* image = Target.Get();
    if (!image) return;
    if (!Interactable) {
        image->SetLook(Disabled, DisabledSprite);
    } else if (Held()) {
        image->SetLook(Pressed, PressedSprite);
    } else {
        image->SetLook(Normal, nullptr);
    }
}

void Button::PressBegan(Vec2) { ++holds_; }

void Button::PressEnded(bool click) {
    if (holds_ > 0) --holds_;
    if (!click) return;
    auto listeners = OnClick;
    for (auto& listener : listeners) listener();
}

}  // namespace hd
