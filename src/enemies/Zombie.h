// A zombie: set up by run time, then turning towards the character, probing past obstacles.
#pragma once

#include "platform/physics/Physics.h"
#include "platform/scene/Ref.h"

namespace hd {

class Animator;
class SpriteRenderer;

class Zombie : public ComponentBase<Zombie> {
public:
    Ref<Transform> VarTransform;
    Ref<SceneObject> VarGO;
    float MovementSpeed = 0.5f;
    float TurnSpeed = 1;
    LayerMask ObjectLayerMask = 0;
    Ref<Animator> OwnAnim;
    Ref<SpriteRenderer> OwnSprite;

    void BeforeFirstFrame() override;
    void FrameUpdate() override;

private:
    void RemoveSelf();
};

}  // namespace hd
