// What a widget draws into its rectangle; raycast targets are what presses land on.
#pragma once

#include "platform/render/Painter.h"

namespace hd {

class Graphic {
public:
    virtual ~Graphic() = default;

    bool RaycastTarget;

    virtual void Paint(Painter& painter, Rect rect) const = 0;

protected:
    explicit Graphic(bool raycastTarget) : RaycastTarget(raycastTarget) {}
    Graphic(const Graphic&) = default;
};

}  // namespace hd
