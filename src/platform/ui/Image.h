// A sprite (stretched, 9-sliced or fitted) or a plain coloured rectangle.
#pragma once

#include "platform/render/Sprite.h"
#include "platform/scene/Component.h"
#include "platform/ui/Graphic.h"

namespace hd {

class Image : public ComponentBase<Image>, public Graphic {
public:
    Image() : Graphic(true) {}
    explicit Image(const hd::Sprite* sprite) : Graphic(true), Sprite(sprite) {}

    const hd::Sprite* Sprite = nullptr;  // none: a plain rectangle of Colour
    Color Colour{1, 1, 1, 1};
    bool Sliced = false;
    bool PreserveAspect = false;  // fit the sprite's proportions inside the rectangle, centred
    // Degrees anticlockwise about the rectangle's centre; a sliced image is never turned.
    float Rotation = 0;

    void Paint(Painter& painter, Rect rect) const override;

    // A button's look over the image's own: a tint and, when not null, a sprite in its place.
    void SetLook(Color tint, const hd::Sprite* sprite);

private:
    Color tint_{1, 1, 1, 1};
    const hd::Sprite* lookSprite_ = nullptr;
};

}  // namespace hd
