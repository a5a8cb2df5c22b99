// The floating "+N" shown on the canvas when a coin is collected.
#pragma once

#include <vector>

#include "platform/scene/Ref.h"

namespace hd {

class RectTransform;
class Text;

class CoinPickupText : public ComponentBase<CoinPickupText> {
public:
    Ref<RectTransform> OwnTrans;
    Ref<Text> OwnText;
    Ref<SceneObject> OwnGO;
    // Drawn over OwnText, whose alpha times the fade: ink copies around an opaque face, so the
    // label reads on any ground and stays solid for the first half of its life.
    std::vector<Ref<Text>> Outline;
    Ref<Text> Face;

    void FrameUpdate() override;

private:
    void DrawOver(float alpha);
};

}  // namespace hd
