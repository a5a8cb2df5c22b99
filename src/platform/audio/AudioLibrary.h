// Every sound and music clip of the game, by name (the file name without its extension).
#pragma once

#include <string>
#include <string_view>

#include "platform/audio/AudioClip.h"

namespace hd {

class AudioLibrary {
public:
    // Loads assetsDir/sounds and assetsDir/music; `decode` false only measures the clips.
    static void Load(const std::string& assetsDir, bool decode);
    static const AudioClip* Find(std::string_view name);
    static void Clear();
};

}  // namespace hd
