// A coin on the field: valued by run time, collected by walking over it, pulled by the Magnet.
#pragma once

#include <vector>

#include "platform/scene/Ref.h"

namespace hd {

struct Sprite;
class SpriteRenderer;

class Coin : public ComponentBase<Coin> {
public:
    Ref<Transform> OwnTrans;
    Ref<Transform> GleamTrans;
    Ref<SpriteRenderer> OwnSprite;
    int32_t Value = 1;
    // The looks below carry their metals' colours; a tint darker than white would dull their shine.
    Color Silver{1, 1, 1, 1};
    Color Gold{1, 1, 1, 1};
    TemplateRef CoinText = nullptr;
    Ref<SceneObject> GleamObject;
    // The metals and marks that tell the values apart at a glance: a diamond and a star.
    const Sprite* SilverLook = nullptr;
    const Sprite* GoldLook = nullptr;

    // The coins on the field now, in the order they came.
    static const std::vector<Coin*>& Live();

    void BeforeFirstFrame() override;
    void FrameUpdate() override;
    void Attached() override;
    void Detached() override;

private:
    void Collect();
    void Gleam();
    Sequence CoinGleaming();

    float LastGleam = 0;
};

}  // namespace hd
