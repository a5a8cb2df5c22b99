// Plays animation clips from the sprite library on the SpriteRenderer of the same object.
#pragma once

#include <string>
#include <string_view>

#include "platform/render/Sprite.h"
#include "platform/scene/Component.h"

namespace hd {

class SpriteRenderer;

class Animator : public ComponentBase<Animator> {
public:
    float Speed = 1;

    // Restarts the named clip; the sprite changes at the next update of this animator, so a
    // disabled animator leaves it alone. Unknown names are logged once and ignored.
    void Play(std::string_view state);
    const std::string& State() const { return state_; }

    void FrameUpdate() override;

private:
    SpriteRenderer* Renderer();

    std::string state_;
    const AnimationClip* clip_ = nullptr;
    float time_ = 0;
    // Components stay with their object for its life; a copy made for a clone looks again.
    SpriteRenderer* renderer_ = nullptr;
    const SceneObject* rendererOf_ = nullptr;
};

}  // namespace hd
