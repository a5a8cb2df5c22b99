// Opening the mixer; the play log serves tests and keeps at most a bounded history.
#include "platform/audio/AudioDevice.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cassert>
#include <cstdio>

#include "platform/time/Clock.h"

namespace hd {
namespace {
AudioDevice* current = nullptr;
constexpr std::size_t MaxLog = 4096;
}  // namespace

AudioDevice::AudioDevice() : previous_(current) { current = this; }

AudioDevice::~AudioDevice() {
    if (mixerOpen_) {
        Mix_HaltChannel(-1);
        Mix_CloseAudio();
    }
    if (sdlAudio_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    assert(current == this && "audio devices must be destroyed in reverse order of creation");
    current = previous_;
}

bool AudioDevice::Open(bool silent) {
    if (silent) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "audio: no sound (%s)\n", SDL_GetError());
        return false;
    }
    sdlAudio_ = true;
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        std::fprintf(stderr, "audio: no sound (%s)\n", Mix_GetError());
        return false;
    }
    Mix_AllocateChannels(32);
    mixerOpen_ = true;
    return true;
}

AudioDevice* AudioDevice::Current() { return current; }

void AudioDevice::Record(const std::string& clip, const std::string& source, bool loop) {
    if (log_.size() >= MaxLog) log_.erase(log_.begin(), log_.begin() + MaxLog / 2);
    log_.push_back({clip, source, Clock::Now(), loop});
}

}  // namespace hd
