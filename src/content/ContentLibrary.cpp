// Builds the templates once and registers the scene builders.
#include "content/ContentLibrary.h"

#include "platform/render/Camera.h"

namespace hd {

void ContentLibrary::SetRunView(Camera& camera) {
    // These work out to a reach of 10 - 1.15 = 8.85 and half extents of 1.4 + 7.2 = 8.6 by -0.2 +
    // 7.2 = 7.
    camera.OrthographicSize = RunViewHalfHeight;
    camera.MaxReach = RunViewMaxReach;
    camera.MaxHalfExtent = {RunViewMaxHalfWidth, RunViewMaxHalfHeight};
}

ContentLibrary::ContentLibrary() : run_(BuildRunTemplates()) {}

void ContentLibrary::RegisterScenes(World& world) const {
    // Both builders capture this library, so it has to outlive the world's use of them.
    world.RegisterScene(0, [this](World& w) { BuildMenuScene(w, *this); });
    world.RegisterScene(1, [this](World& w) { BuildRunScene(w, *this); });
}

}  // namespace hd
