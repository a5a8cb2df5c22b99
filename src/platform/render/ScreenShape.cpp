// One shape for the whole process: there is one window, and everything drawn into it agrees.
#include "platform/render/ScreenShape.h"

#include <algorithm>

namespace hd {
namespace {
ScreenShape current;
}

ScreenShape ScreenShape::ForOutput(float w, float h) {
    if (w <= 0 || h <= 0) return {};
    float aspect = std::clamp(w / h, NarrowestAspect, WidestAspect);
    return {{std::max(ReferenceWidth, ReferenceHeight * aspect), std::max(ReferenceHeight, ReferenceWidth / aspect)}};
}

const ScreenShape& ScreenShape::Current() { return current; }

void ScreenShape::SetCurrent(const ScreenShape& shape) { current = shape; }

}  // namespace hd
