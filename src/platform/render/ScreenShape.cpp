// One shape for the whole process: there is one window, and everything drawn into it agrees.
#include "platform/render/ScreenShape.h"

#include <algorithm>

namespace hd {
namespace {
ScreenShape current;
}

ScreenShape ScreenShape::ForOutput(float w, float h) {
    if (w <= 0 || h <= 0) return {};
    float aspect = w / h;
    ScreenShape shape;
    shape.Size = {std::max(ReferenceWidth, ReferenceHeight * aspect), std::max(ReferenceHeight, ReferenceWidth / aspect)};
    Vec2 widgets{std::min(shape.Size.x, ReferenceHeight * WidestAspect),
                 std::min(shape.Size.y, ReferenceWidth / NarrowestAspect)};
    shape.Widgets = {(shape.Size.x - widgets.x) / 2, (shape.Size.y - widgets.y) / 2, widgets.x, widgets.y};
    return shape;
}

const ScreenShape& ScreenShape::Current() { return current; }

void ScreenShape::SetCurrent(const ScreenShape& shape) { current = shape; }

}  // namespace hd
