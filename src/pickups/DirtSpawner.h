// Dirt kicked up by the heavier skins: particles made alternately at two points, drifting and fading.
#pragma once

#include <vector>

#include "platform/scene/Ref.h"

namespace hd {

struct Sprite;

class DirtSpawner : public ComponentBase<DirtSpawner> {
public:
    Ref<Transform> DirtSpawn1;
    Ref<Transform> DirtSpawn2;
    TemplateRef DirtObject = nullptr;
    std::vector<const Sprite*> DirtSprites = std::vector<const Sprite*>(7, nullptr);
    float DirtSpeed = 0.01f;
    float DirtFade = 2;

    void BeforeFirstFrame() override;
    void FrameUpdate() override;

private:
    Sequence UpdateDirtObject(Ref<SceneObject> SpawnedDirt);

    float NextDirt = 0;
    bool SpawnSide = false;
};

}  // namespace hd
