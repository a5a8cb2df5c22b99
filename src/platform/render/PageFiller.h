// Fills atlas pages that were handed to the device before every sprite on them was rasterised.
#pragma once

#include "platform/render/Sprite.h"

namespace hd {

class PageFiller {
public:
    virtual ~PageFiller() = default;
    // Before the sprite's pixels are first read: makes them if its page does not hold them yet.
    virtual void Fill(const Sprite& sprite) = 0;
    // The device drops its pages: nothing more goes to it.
    virtual void Detach() = 0;
};

}  // namespace hd
