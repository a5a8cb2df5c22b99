// Camera follow and the leap-frogging ground segments of the endless field.
#pragma once

#include <vector>

#include "platform/scene/Ref.h"

namespace hd {

class ViewPlayer : public ComponentBase<ViewPlayer> {
public:
    Ref<Transform> VarTransform;
    Ref<Transform> PlayerTrans;
    std::vector<Ref<Transform>> GrassSegments = std::vector<Ref<Transform>>(6);

    void FrameUpdate() override;
};

}  // namespace hd
