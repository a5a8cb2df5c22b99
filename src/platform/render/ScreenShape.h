// The logical screen for a window's shape: it always holds the 1920 x 1080 reference and grows
// on its long side to fill the window, so that rules given in screen units keep their values.
#pragma once

#include "platform/scene/Math.h"

namespace hd {

struct ScreenShape {
    static constexpr float ReferenceWidth = 1920, ReferenceHeight = 1080;
    // The shapes the screen takes; an output beyond them shows the nearest one between bars.
    static constexpr float NarrowestAspect = 4.0f / 3, WidestAspect = 21.0f / 9;

    Vec2 Size{ReferenceWidth, ReferenceHeight};

    // For an output of w x h (any unit); an empty output gets the reference.
    static ScreenShape ForOutput(float w, float h);
    float Aspect() const { return Size.x / Size.y; }

    // The shape of the screen being drawn: set by the render device, read by cameras and canvases.
    static const ScreenShape& Current();
    static void SetCurrent(const ScreenShape& shape);
};

}  // namespace hd
