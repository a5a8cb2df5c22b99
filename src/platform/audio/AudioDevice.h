// The sound output: SDL_mixer, or a silent stand-in that keeps the same bookkeeping.
#pragma once

#include <string>
#include <vector>

namespace hd {

struct PlayRecord {
    std::string Clip;
    std::string Source;
    double Time = 0;
    bool Loop = false;
};

class AudioDevice {
public:
    static constexpr float MusicVolume = 0.6f;

    AudioDevice();
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // A failed open never stops the game: it falls back to silence.
    bool Open(bool silent);
    bool Silent() const { return !mixerOpen_; }

    static AudioDevice* Current();

    void Record(const std::string& clip, const std::string& source, bool loop);
    const std::vector<PlayRecord>& Log() const { return log_; }
    void ClearLog() { log_.clear(); }

private:
    bool mixerOpen_ = false;
    bool sdlAudio_ = false;
    std::vector<PlayRecord> log_;
    AudioDevice* previous_;
};

}  // namespace hd
