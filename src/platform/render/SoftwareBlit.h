// Copies part of an ARGB8888 image onto an ARGB8888 surface, scaled, turned, mirrored and tinted,
// with source-over blending, nearest sampling and a clip: a software copy without the
// intermediate surfaces that SDL's software renderer makes for each one.
#pragma once

#include <SDL2/SDL.h>

namespace hd {

struct BlitJob {
    const SDL_Surface* Image = nullptr;
    SDL_Rect Src{};  // texels of Image
    SDL_Rect Dst{};  // output pixels, before the turn about its centre
    double Angle = 0;  // degrees, clockwise on the output (y down)
    bool Mirror = false;  // left and right swapped before the turn
    bool Flip = false;    // top and bottom swapped before the turn
    SDL_Color Tint{255, 255, 255, 255};
    SDL_Rect Clip{};  // output pixels
};

void Blit(const BlitJob& job, SDL_Surface* target);

// One texel onto one pixel, source-over with the tint: what every path of Blit gives each pixel.
uint32_t BlendPixel(uint32_t texel, uint32_t pixel, SDL_Color tint);

// A rectangle of one colour, source-over like a copy of an opaque texel with that tint.
void Fill(const SDL_Rect& dst, SDL_Color colour, const SDL_Rect& clip, SDL_Surface* target);

}  // namespace hd
