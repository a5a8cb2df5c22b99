// Engine colours (0..1 floats) as SDL's bytes.
#pragma once

#include <algorithm>
#include <cmath>

#include <SDL2/SDL.h>

#include "platform/scene/Math.h"

namespace hd {

inline SDL_Color ToSdl(Color c) {
    auto byte = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

}  // namespace hd
