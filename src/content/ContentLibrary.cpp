// Builds the templates once and registers the scene builders.
#include "content/ContentLibrary.h"

namespace hd {

ContentLibrary::ContentLibrary() : run_(BuildRunTemplates()) {}

void ContentLibrary::RegisterScenes(World& world) const {
    world.RegisterScene(0, [this](World& w) { BuildMenuScene(w, *this); });
    world.RegisterScene(1, [this](World& w) { BuildRunScene(w, *this); });
}

}  // namespace hd
