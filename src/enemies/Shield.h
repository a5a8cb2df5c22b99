// The Shield bubble: grows to full size, follows the character, destroys zombies in reach.
#pragma once

#include <vector>

#include "platform/scene/Ref.h"

namespace hd {

class Zombie;

class Shield : public ComponentBase<Shield> {
public:
    Ref<Transform> OwnTrans;
    TemplateRef ShieldHitSprite = nullptr;

    void BeforeFirstFrame() override;
    void FrameUpdate() override;

    // Destroys every listed zombie within `reach` of `centre`, each leaving a hit sprite.
    static void StrikeZombies(Vec3 centre, float reach, TemplateRef hitSprite);

private:
    Sequence ExpandShield();
};

}  // namespace hd
