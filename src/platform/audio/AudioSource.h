// A sound source on a scene object: its own clip (music or a one-shot) and fire-and-forget sounds.
#pragma once

#include "platform/audio/AudioClip.h"
#include "platform/scene/Ref.h"

namespace hd {

class AudioSource : public ComponentBase<AudioSource> {
public:
    const AudioClip* Clip = nullptr;
    bool Loop = false;
    float Volume = 1;
    bool IsMusic = false;

    AudioSource() = default;
    AudioSource(const AudioSource& other);

    void Play();
    void Stop();
    bool IsPlaying() const;
    void PlayOneShot(const AudioClip* clip);
    void Detached() override { Stop(); }

private:
    int channel_ = -1;
    double playingUntil_ = -1;  // silent bookkeeping, on the game clock
};

}  // namespace hd
