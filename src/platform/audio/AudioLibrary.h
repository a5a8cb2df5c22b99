// Every sound and music clip of the game, found by file stem.
#pragma once

#include <string>
#include <string_view>

#include "platform/audio/AudioClip.h"

namespace hd {

class AudioLibrary {
public:
    // Loads every .wav and .ogg under assetsDir/sounds and assetsDir/music, replacing what was
    // loaded before. With `decode` (and an open device) the samples are decoded now, so that
    // no play waits on a file; otherwise only lengths are read.
    static void Load(const std::string& assetsDir, bool decode);
    // Frees the decoded samples; clips found before are gone.
    static void Unload();
    // Null for an unknown name, which is logged once.
    static const AudioClip* Find(std::string_view name);
};

}  // namespace hd
