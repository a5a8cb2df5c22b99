// A segment more than 13 behind in x, or 5 in y, leaps one block ahead (21.6 by 9.6).
#include "pickups/ViewPlayer.h"

namespace hd {

void ViewPlayer::FrameUpdate() {
    if (!VarTransform || !PlayerTrans) return;
    Vec3 player = PlayerTrans->Position();
    VarTransform->SetPosition({player.x, player.y, -10});
    Vec3 camera = VarTransform->Position();
    for (const Ref<Transform>& segment : GrassSegments) {
        Transform* s = segment.Get();
        if (!s) continue;
        if (s->Position().x < camera.x && player.x - s->Position().x > 13) s->Translate({21.6f, 0, 0});
        if (s->Position().x > camera.x && s->Position().x - player.x > 13) s->Translate({-21.6f, 0, 0});
        if (s->Position().y < camera.y && player.y - s->Position().y > 5) s->Translate({0, 9.6f, 0});
        if (s->Position().y > camera.y && s->Position().y - player.y > 5) s->Translate({0, -9.6f, 0});
    }
}

}  // namespace hd
