// With a silent device every call is only recorded, with the same timing as a real one.
#include "platform/audio/AudioSource.h"

#include <SDL_mixer.h>

#include <limits>

#include "platform/audio/AudioDevice.h"

namespace hd {
namespace {

int MixVolume(float volume) { return static_cast<int>(volume * MIX_MAX_VOLUME + 0.5f); }

}  // namespace

AudioSource::AudioSource(const AudioSource& other)
    : ComponentBase(other), Clip(other.Clip), Loop(other.Loop), Volume(other.Volume), IsMusic(other.IsMusic) {}

void AudioSource::Play() {
    Stop();
    AudioDevice* device = AudioDevice::Current();
    if (!Clip || !device) return;
    device->Record(Clip->Name, Object().Name, Loop);
    playingUntil_ = Loop ? std::numeric_limits<double>::infinity() : Clock::Now() + Clip->Length;
    if (device->Silent() || !Clip->Chunk) return;
    channel_ = Mix_PlayChannel(-1, Clip->Chunk, Loop ? -1 : 0);
    if (channel_ >= 0) Mix_Volume(channel_, MixVolume(Volume * (IsMusic ? AudioDevice::MusicVolume : 1.0f)));
}

void AudioSource::Stop() {
    playingUntil_ = -1;
    if (channel_ >= 0 && Clip && Mix_GetChunk(channel_) == Clip->Chunk) Mix_HaltChannel(channel_);
    channel_ = -1;
}

bool AudioSource::IsPlaying() const {
    AudioDevice* device = AudioDevice::Current();
    if (!device || !Clip) return false;
    if (device->Silent() || !Clip->Chunk) return Clock::Now() < playingUntil_;
    return channel_ >= 0 && Mix_Playing(channel_) && Mix_GetChunk(channel_) == Clip->Chunk;
}

void AudioSource::PlayOneShot(const AudioClip* clip) {
    AudioDevice* device = AudioDevice::Current();
    if (!clip || !device) return;
    device->Record(clip->Name, Object().Name, false);
    if (device->Silent() || !clip->Chunk) return;
    int channel = Mix_PlayChannel(-1, clip->Chunk, 0);
    if (channel >= 0) Mix_Volume(channel, MixVolume(Volume));
}

}  // namespace hd
