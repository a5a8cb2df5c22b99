// A sound or music clip from the asset folders.
#pragma once

#include <string>

struct Mix_Chunk;

namespace hd {

struct AudioClip {
    std::string Name;           // file stem, e.g. "click_0"
    Mix_Chunk* Chunk = nullptr;  // decoded samples; null until first played (AudioLibrary::Samples), or silent
    float Length = 0;           // seconds
};

}  // namespace hd
