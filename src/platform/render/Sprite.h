// Sprites (regions of atlas pages) and animation clips, loaded from the asset manifest.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/Math.h"

namespace hd {

struct Sprite {
    std::string Name;
    int Page = -1;              // atlas page index
    int X = 0, Y = 0, W = 0, H = 0;  // pixel region in the page (y down)
    Vec2 Size;                  // natural size: world units for field sprites, canvas units for interface sprites
    Vec2 Pivot{0.5f, 0.5f};     // 0..1 of the image, y up
    float Border[4] = {0, 0, 0, 0};  // 9-slice borders in pixels of the region: left, top, right, bottom
};

struct AnimationClip {
    std::string Name;
    float Fps = 10;
    bool Loop = true;
    std::vector<const Sprite*> Frames;
};

}  // namespace hd
