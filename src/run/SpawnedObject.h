// Obstacles and scenery: an optional detail, and removal once the character has left them behind.
#pragma once

#include <vector>

#include "platform/scene/Ref.h"

namespace hd {

class SpawnedObject : public ComponentBase<SpawnedObject> {
public:
    // At or below this clearance an object is decoration: never tested, never tracked.
    static constexpr float DecorationSize = 0.001f;

    float ObjectSize = 2;
    float MaxRotation = 45;
    Ref<Transform> OwnTrans;
    std::vector<TemplateRef> DetailOptions;

    void BeforeFirstFrame() override;
    void FrameUpdate() override;
};

}  // namespace hd
