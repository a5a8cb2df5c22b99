// The checkmark follows the value on every change and when the toggle is created.
#include "platform/ui/Toggle.h"

namespace hd {

void Toggle::SetIsOn(bool on) {
    isOn_ = on;
    ShowCheckmark();
}

void Toggle::ShowCheckmark() const {
    if (SceneObject* mark = Checkmark.Get()) mark->SetActive(isOn_);
}

void Toggle::PressEnded(bool click) {
    if (!click) return;
    SetIsOn(!isOn_);
    auto listeners = OnValueChanged;
    for (auto& listener : listeners) listener(isOn_);
}

}  // namespace hd
