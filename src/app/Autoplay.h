// A built-in player for demos, soaks and benchmarks: it plays through the same input as a person.
#pragma once

#include "platform/scene/World.h"

namespace hd {

class PlayerMovementNew;

class Autoplay : public FrameSystem {
public:
    explicit Autoplay(World& world) : world_(world) {}
    void BeforeInput() override;

private:
    void Play(PlayerMovementNew& run);
    void Steer(PlayerMovementNew& run, Vec2 direction);
    void UseAbility(PlayerMovementNew& run, bool want);
    void PressWhenReady(const char* path);
    Vec2 ChooseDirection(PlayerMovementNew& run);

    World& world_;
    Vec2 heading_{1, 0};
    bool steering_ = false;
    bool holdingAbility_ = false;
    bool pressing_ = false;
};

}  // namespace hd
