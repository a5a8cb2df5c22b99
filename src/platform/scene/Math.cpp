// Angle helpers and rectangle intersection.
#include "platform/scene/Math.h"

#include <algorithm>

namespace hd {

float WrapDegrees(float a) {
    // fmod keeps the sign of its argument, so the remainder lies strictly between -360 and 360 and
    // one correction is enough: 540 gives 180 and stays, -540 gives -180 and becomes 180.
    a = std::fmod(a, 360.0f);
    if (a > 180.0f) a -= 360.0f;
    if (a <= -180.0f) a += 360.0f;
    return a;
}

float BlendRotation(float from, float to, float f) {
    f = std::clamp(f, 0.0f, 1.0f);
    // The inner wrap picks the shorter way round: from 350 to 10 the difference -340 becomes 20,
    // so f = 0.5 gives 360, wrapped to 0.
    return WrapDegrees(from + WrapDegrees(to - from) * f);
}

Rect Rect::Intersect(const Rect& o) const {
    float x0 = std::max(x, o.x), y0 = std::max(y, o.y);
    float x1 = std::min(x + w, o.x + o.w), y1 = std::min(y + h, o.y + o.h);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

}  // namespace hd
