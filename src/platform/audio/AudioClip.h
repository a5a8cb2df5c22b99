// A sound decoded at start-up (or only measured, when the game runs silent).
#pragma once

#include <string>

struct Mix_Chunk;

namespace hd {

struct AudioClip {
    std::string Name;
    Mix_Chunk* Chunk = nullptr;  // null when silent
    float Length = 0;            // seconds
};

}  // namespace hd
