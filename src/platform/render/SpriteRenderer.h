// Shows a sprite at its object's place in the world; drawn by the Renderer.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/render/Sprite.h"
#include "platform/scene/Component.h"
#include "platform/scene/Math.h"

namespace hd {

class SpriteRenderer : public ComponentBase<SpriteRenderer> {
public:
    // What culling reads comes first, next to the base's enabled flag.
    const hd::Sprite* Sprite = nullptr;
    // Non-zero: the sprite repeats over a rectangle of this size centred on the object, on a
    // grid through the object's origin (object units, like the sprite's own size).
    Vec2 TiledSize{0, 0};
    int Order = 0;  // higher draws later, on top
    Color Tint{1, 1, 1, 1};

    SpriteRenderer() = default;
    // Configuration only: a clone registers on its own and has not been drawn yet.
    SpriteRenderer(const SpriteRenderer& other);

    void SetSprite(const hd::Sprite* sprite) { Sprite = sprite; }
    // Drawn in the last drawn frame, i.e. within the main camera's view.
    bool IsVisible() const;

    void Attached() override;
    void Detached() override;

private:
    friend class Renderer;
    // Every attached sprite renderer in registration order, without gaps.
    static const std::vector<SpriteRenderer*>& Registered();
    // Starts a drawn frame; renderers marked drawn in it are the visible ones.
    static void BeginDrawnFrame();
    void MarkDrawn();

    int index_ = -1;
    uint64_t drawnFrame_ = 0;
};

}  // namespace hd
