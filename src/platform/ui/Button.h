// A control that runs its listeners when a press on it is released over it.
#pragma once

#include <functional>
#include <vector>

#include "platform/render/Sprite.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/ui/Control.h"
#include "platform/ui/Image.h"

namespace hd {

class Button : public ComponentBase<Button>, public Control {
public:
    std::vector<std::function<void()>> OnClick;
    void AddListener(std::function<void()> listener) { OnClick.push_back(std::move(listener)); }

    // Optional image that shows the button's state: a tint, and a sprite where one is given.
    Ref<Image> Target;
    Color Normal{1, 1, 1, 1};
    Color Pressed{0.78f, 0.78f, 0.78f, 1};
    Color Disabled{0.78f, 0.78f, 0.78f, 0.5f};
    const Sprite* PressedSprite = nullptr;
    const Sprite* DisabledSprite = nullptr;

    bool Held() const { return holds_ > 0; }
    // Puts the current state on the target; the interface system does it before drawing.
    void ApplyLook() const;

private:
    void PressBegan(Vec2 at) override;
    void PressEnded(bool click) override;

    int holds_ = 0;  // fingers that went down on it and are still down
};

}  // namespace hd
