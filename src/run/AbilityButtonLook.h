// The ability button's feedback: pressed while the ability is in use, glowing when the bar is full.
#pragma once

#include "platform/scene/Ref.h"

namespace hd {

struct Sprite;
class Image;

class AbilityButtonLook : public ComponentBase<AbilityButtonLook> {
public:
    Ref<Image> Face;
    Ref<SceneObject> Glow;
    const Sprite* Normal = nullptr;
    const Sprite* Pressed = nullptr;

    void FrameUpdate() override;
};

}  // namespace hd
