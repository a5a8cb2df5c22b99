// The sound output: SDL_mixer channels, or a silent stand-in that keeps the same bookkeeping.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/AudioClip.h"

namespace hd {

class AudioDevice {
public:
    struct PlayRecord {
        std::string Clip;
        std::string Source;
        double Time;
        bool Loop;
    };
    // One play of a clip; 0 is no voice.
    using Voice = uint64_t;

    static constexpr int Channels = 32;
    // The log keeps at most this many recent plays.
    static constexpr std::size_t LogLimit = 4096;

    // The newest device is the current one until it is destroyed.
    AudioDevice();
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // Without a device, a silent one that nobody opened.
    static AudioDevice& Current();

    // True when sound can be heard; asked for silence, or when no audio output can be opened,
    // the device stays silent and the game goes on.
    bool Open(bool silent);
    void Close();
    bool Silent() const { return !mixerOpen_; }

    // Music plays at this fraction of its own volume, under the effects.
    float MusicVolume = 0.6f;

    Voice Play(const AudioClip& clip, std::string_view source, float volume, bool loop, bool music);
    void Stop(Voice voice);
    // By the game clock: until the clip's length has passed, or until stopped when looping.
    bool Playing(Voice voice) const;
    std::size_t PlayingCount() const;

    const std::vector<PlayRecord>& Log() const { return log_; }
    void ClearLog() { log_.clear(); }

private:
    struct Unlisted {};
    explicit AudioDevice(Unlisted);

    struct Active {
        Voice Id;
        double Until;
        int Channel;  // -1 when nothing is heard
    };
    int StartChannel(const AudioClip& clip, float volume, bool loop, Voice voice);
    void Record(const AudioClip& clip, std::string_view source, bool loop);

    std::vector<Active> active_;
    std::vector<Voice> channelOwner_;  // which voice each mixer channel was last given to
    std::vector<PlayRecord> log_;
    Voice nextVoice_ = 1;
    bool mixerOpen_ = false;
    bool listed_;
    AudioDevice* previous_ = nullptr;
};

}  // namespace hd
