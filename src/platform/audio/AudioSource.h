// Plays clips for a scene object: its own clip (which IsPlaying reports on) and one-shots.
#pragma once

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioDevice.h"
#include "platform/scene/Component.h"

namespace hd {

class AudioSource : public ComponentBase<AudioSource> {
public:
    AudioSource() = default;
    // Copies the settings only; the copy is not playing.
    AudioSource(const AudioSource& other)
        : ComponentBase<AudioSource>(other), Clip(other.Clip), Loop(other.Loop), Volume(other.Volume), IsMusic(other.IsMusic) {}

    const AudioClip* Clip = nullptr;
    bool Loop = false;
    float Volume = 1;
    bool IsMusic = false;

    // Starts the clip from the beginning; a missing clip plays nothing.
    void Play();
    void Stop();
    bool IsPlaying() const;
    // Fire and forget: overlaps freely, outlives the object and leaves IsPlaying alone.
    void PlayOneShot(const AudioClip* clip);

    void Detached() override { Stop(); }

private:
    AudioDevice::Voice voice_ = 0;
};

}  // namespace hd
