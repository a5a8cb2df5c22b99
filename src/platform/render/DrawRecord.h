// What the device hands to SDL, recorded: for the benchmarks that replay a frame without the engine.
#pragma once

#include <vector>

#include <SDL2/SDL.h>

#include "platform/render/SoftwareBlit.h"

namespace hd {

// One drawing call as the device hands it to SDL, so that a frame can be replayed without the
// engine (benchmarks compare the two).
struct DrawRecord {
    enum class Kind { Copy, Fill, Geometry, Clip };
    Kind What = Kind::Copy;
    SDL_Texture* Texture = nullptr;
    SDL_Rect Src{};   // texels
    SDL_FRect Dst{};  // screen units, y down
    double Angle = 0;
    SDL_RendererFlip Flip = SDL_FLIP_NONE;
    SDL_Color Tint{255, 255, 255, 255};
    std::vector<SDL_Vertex> Vertices{};
    std::vector<int> Indices{};
    // Off screen, the copy or fill as the device's own blitter made it (Image null for a fill);
    // for Clip, the clip in output pixels that the copies after it get.
    BlitJob Blitted{};
};

}  // namespace hd
