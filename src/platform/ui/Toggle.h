// An on/off control: a player's click flips it and tells the listeners; code sets it quietly.
#pragma once

#include <functional>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/ui/Control.h"

namespace hd {

class Toggle : public ComponentBase<Toggle>, public Control {
public:
    Toggle() = default;
    explicit Toggle(bool on) : isOn_(on) {}

    std::vector<std::function<void(bool)>> OnValueChanged;
    void AddListener(std::function<void(bool)> listener) { OnValueChanged.push_back(std::move(listener)); }

    // Active only while the toggle is on.
    Ref<SceneObject> Checkmark;

    bool IsOn() const { return isOn_; }
    // Fires no listener: only a player's click does.
    void SetIsOn(bool on);

    void Created() override { ShowCheckmark(); }

private:
    void PressEnded(bool click) override;
    void ShowCheckmark() const;

    bool isOn_ = false;
};

}  // namespace hd
