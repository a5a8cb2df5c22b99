// Rises 200 canvas units per second and fades at 2 alpha per second.
#include "pickups/CoinPickupText.h"

#include "platform/scene/World.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace hd {

void CoinPickupText::FrameUpdate() {
    float dt = Clock::FrameTime();
    OwnTrans->Trans().Translate({0, 200 * dt, 0});
    Color c = OwnText->Colour;
    c.a -= 2 * dt;
    OwnText->SetColour(c);
    if (c.a <= 0.00001f && OwnGO) World::Current().Destroy(*OwnGO);
}

}  // namespace hd
