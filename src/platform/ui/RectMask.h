// Clips the drawing of its object's descendants to its rectangle; presses outside it miss them.
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Math.h"

namespace hd {

class RectMask : public ComponentBase<RectMask> {
public:
    // The mask's own rectangle on the canvas; empty when its object has no RectTransform.
    Rect ClipRect() const;
};

}  // namespace hd
