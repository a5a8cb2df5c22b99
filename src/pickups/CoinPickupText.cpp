// Rises 200 canvas units per second and fades at 2 alpha per second.
#include "pickups/CoinPickupText.h"

#include <algorithm>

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
    DrawOver(c.a);
    if (c.a <= 0.00001f && OwnGO) World::Current().Destroy(*OwnGO);
}

void CoinPickupText::DrawOver(float alpha) {
    // Full until the fading alpha is down to a half, then down to nothing with it.
    constexpr float OpaqueUntil = 0.5f;
    float shown = std::clamp(alpha / OpaqueUntil, 0.0f, 1.0f);
    auto follow = [&](const Ref<Text>& copy) {
        if (!copy) return;
        copy->SetText(OwnText->Value());
        Color c = copy->Colour;
        copy->SetColour({c.r, c.g, c.b, shown});
    };
    for (const Ref<Text>& ink : Outline) follow(ink);
    follow(Face);
}

}  // namespace hd
