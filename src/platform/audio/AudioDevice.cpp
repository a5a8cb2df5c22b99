// Voices are tracked by the game clock in every mode, so a headless run sees the same
// IsPlaying answers as one with sound.
#include "platform/audio/AudioDevice.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

#include "platform/audio/AudioLibrary.h"
#include "platform/time/Clock.h"

namespace hd {
namespace {

AudioDevice* current = nullptr;

// Every sound of the game is made in mono at this rate and nothing is panned: mixing so loads them
// with no conversion (on one core, making them 44.1 kHz stereo took a tenth of a second of every
// start), and SDL converts the mixed stream to the output's own rate and channels as it plays.
constexpr int MixRate = 22050;
constexpr int MixChannels = 1;
// About 23 ms of sound a buffer: a tap's click is heard within a frame or two.
constexpr int MixBufferSamples = 512;

int MixVolume(float volume) { return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }

}  // namespace

AudioDevice::AudioDevice() : listed_(true), previous_(current) { current = this; }

AudioDevice::AudioDevice(Unlisted) : listed_(false) {}

AudioDevice::~AudioDevice() {
    Close();
    if (!listed_) return;
    assert(current == this && "audio devices must be destroyed in reverse order of creation");
    current = previous_;
}

AudioDevice& AudioDevice::Current() {
    if (current) return *current;
    static AudioDevice fallback{Unlisted{}};
    return fallback;
}

bool AudioDevice::Open(bool silent) {
    Close();
    if (silent) return false;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "No audio output (%s); playing silently", SDL_GetError());
        return false;
    }
    Mix_Init(MIX_INIT_OGG);  // without its decoder each clip says so when first played; none stops the game
    // The mixer keeps its rate whatever the output's; only an output SDL cannot convert to gets its way.
    for (int allowedChanges : {0, SDL_AUDIO_ALLOW_ANY_CHANGE}) {
        if (Mix_OpenAudioDevice(MixRate, MIX_DEFAULT_FORMAT, MixChannels, MixBufferSamples, nullptr, allowedChanges) == 0) {
            mixerOpen_ = true;
            break;
        }
    }
    if (!mixerOpen_) {
        SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "Cannot open the mixer (%s); playing silently", Mix_GetError());
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Mix_AllocateChannels(Channels);
    channelOwner_.assign(Channels, 0);
    return true;
}

void AudioDevice::Close() {
    if (!mixerOpen_) return;
    Mix_HaltChannel(-1);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    mixerOpen_ = false;
    channelOwner_.clear();
    for (Active& a : active_) a.Channel = -1;
}

AudioDevice::Voice AudioDevice::Play(const AudioClip& clip, std::string_view source, float volume, bool loop,
                                     bool music) {
    double now = Clock::Now();
    std::erase_if(active_, [now](const Active& a) { return a.Until <= now; });
    Voice voice = nextVoice_++;
    double until = loop ? std::numeric_limits<double>::infinity() : now + clip.Length;
    active_.push_back({voice, until, StartChannel(clip, music ? volume * MusicVolume : volume, loop, voice)});
    Record(clip, source, loop);
    return voice;
}

int AudioDevice::StartChannel(const AudioClip& clip, float volume, bool loop, Voice voice) {
    Mix_Chunk* samples = mixerOpen_ ? AudioLibrary::Samples(clip) : nullptr;
    if (!samples) return -1;
    // Volume is set on the free channel first, so the start is not heard at the old level.
    int channel = Mix_GroupAvailable(-1);
    if (channel < 0) return -1;
    Mix_Volume(channel, MixVolume(volume));
    if (Mix_PlayChannel(channel, samples, loop ? -1 : 0) < 0) return -1;
    channelOwner_[channel] = voice;
    return channel;
}

void AudioDevice::Record(const AudioClip& clip, std::string_view source, bool loop) {
    if (log_.size() >= LogLimit) log_.erase(log_.begin(), log_.begin() + LogLimit / 2);
    log_.push_back({clip.Name, std::string(source), Clock::Now(), loop});
}

void AudioDevice::Stop(Voice voice) {
    auto it = std::find_if(active_.begin(), active_.end(), [voice](const Active& a) { return a.Id == voice; });
    if (it == active_.end()) return;
    // A channel whose sound ended may already carry another voice.
    if (it->Channel >= 0 && channelOwner_[it->Channel] == voice) {
        Mix_HaltChannel(it->Channel);
        channelOwner_[it->Channel] = 0;
    }
    active_.erase(it);
}

bool AudioDevice::Playing(Voice voice) const {
    double now = Clock::Now();
    return std::any_of(active_.begin(), active_.end(), [&](const Active& a) { return a.Id == voice && now < a.Until; });
}

std::size_t AudioDevice::PlayingCount() const {
    double now = Clock::Now();
    return static_cast<std::size_t>(std::count_if(active_.begin(), active_.end(), [now](const Active& a) { return now < a.Until; }));
}

}  // namespace hd
