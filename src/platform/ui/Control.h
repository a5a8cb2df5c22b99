// A widget that takes presses (button, toggle, scrollbar); the interface system drives it.
#pragma once

#include "platform/scene/Math.h"

namespace hd {

class Control {
public:
    virtual ~Control() = default;

    bool Interactable = true;

protected:
    Control() = default;
    Control(const Control&) = default;

private:
    friend class UiSystem;
    virtual void PressBegan(Vec2 /*at*/) {}
    virtual void PressMoved(Vec2 /*at*/) {}
    // `click`: lifted over this control while it was still interactable.
    virtual void PressEnded(bool click) = 0;
};

}  // namespace hd
