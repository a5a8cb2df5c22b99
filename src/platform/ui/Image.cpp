// Image drawing; fully transparent images still take presses but cost no draw call.
#include "platform/ui/Image.h"

#include <algorithm>

namespace hd {
namespace {

// Size counts only when both its sides are positive; with either at zero or below, W and H are
// used for both.
Vec2 NaturalSize(const Sprite& sprite) {
    if (sprite.Size.x > 0 && sprite.Size.y > 0) return sprite.Size;
    return {static_cast<float>(sprite.W), static_cast<float>(sprite.H)};
}

// The largest size of the sprite's proportions inside `box`.
Vec2 Fitted(const Sprite& sprite, Vec2 box) {
    Vec2 natural = NaturalSize(sprite);
    // Without positive proportions there is nothing to keep, and the divisions below could be by
    // zero, so the sprite fills the box.
    if (natural.x <= 0 || natural.y <= 0) return box;
    // The smaller ratio keeps both sides inside: 200 x 100 in a 100 x 100 box gives min(0.5, 1) =
    // 0.5, so 100 x 50.
    float scale = std::min(box.x / natural.x, box.y / natural.y);
    return natural * scale;
}

bool HasBorders(const Sprite& sprite) {
    return std::any_of(std::begin(sprite.Border), std::end(sprite.Border), [](int b) { return b > 0; });
}

}  // namespace

void Image::SetLook(Color tint, const hd::Sprite* sprite) {
    tint_ = tint;
    lookSprite_ = sprite;
}

void Image::Paint(Painter& painter, Rect rect) const {
    Color colour = Colour * tint_;
    if (colour.a <= 0) return;
    const hd::Sprite* sprite = lookSprite_ ? lookSprite_ : Sprite;
    if (!sprite) {
        // Rotation is not passed on, so a plain rectangle stays unturned too.
        painter.DrawRect(rect, colour);
    } else if (Sliced && HasBorders(*sprite)) {
        painter.DrawSliced(*sprite, rect, colour);
    } else {
        Vec2 size{rect.w, rect.h};
        painter.DrawSprite(*sprite, rect.Center(), PreserveAspect ? Fitted(*sprite, size) : size, Rotation, colour);
    }
}

}  // namespace hd
