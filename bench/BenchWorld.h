// The run scene, headless, with pixels and a software renderer, for benchmarks.
#pragma once

#include <memory>

#include "content/ContentLibrary.h"
#include "platform/audio/AudioDevice.h"
#include "platform/physics/Physics.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/Renderer.h"
#include "platform/scene/World.h"
#include "platform/ui/UiSystem.h"

namespace hd {

class PlayerMovementNew;

class BenchWorld {
public:
    BenchWorld();
    ~BenchWorld();

    // Keeps exactly `count` zombies on the field, between 2 and 9 units from the character.
    void FillZombies(std::size_t count);
    // One frame of logic (no drawing).
    void Logic() { world.Frame(1.0 / 60.0); }
    void Draw() { renderer->Draw(); }
    PlayerMovementNew& Run();

    World world;
    Physics physics;
    AudioDevice audio;
    RenderDevice device;
    std::unique_ptr<Renderer> renderer;
    UiSystem ui;
    std::unique_ptr<ContentLibrary> content;
};

}  // namespace hd
