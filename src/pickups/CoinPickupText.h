// The floating "+N" shown on the canvas when a coin is collected.
#pragma once

#include "platform/scene/Ref.h"

namespace hd {

class RectTransform;
class Text;

class CoinPickupText : public ComponentBase<CoinPickupText> {
public:
    Ref<RectTransform> OwnTrans;
    Ref<Text> OwnText;
    Ref<SceneObject> OwnGO;

    void FrameUpdate() override;
};

}  // namespace hd
