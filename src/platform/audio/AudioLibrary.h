// Every sound and music clip of the game, found by file stem.
#pragma once

#include <string>
#include <string_view>

#include "platform/audio/AudioClip.h"

namespace hd {

class AudioLibrary {
public:
    // Loads every .wav and .ogg under assetsDir/sounds and assetsDir/music, replacing what was
    // loaded before: their lengths now and, with `decode` (and an open device), their samples
    // when each is first played, so that a start decodes no clip it does not play.
    static void Load(const std::string& assetsDir, bool decode);
    // The clip's samples for the mixer, decoded now if they were not yet; null when it cannot be heard.
    static Mix_Chunk* Samples(const AudioClip& clip);
    // Frees the decoded samples; clips found before are gone.
    static void Unload();
    // Null for an unknown name, which is logged once.
    static const AudioClip* Find(std::string_view name);
};

}  // namespace hd
