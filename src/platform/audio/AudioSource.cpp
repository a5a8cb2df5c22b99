// Sources speak through the current device and are logged under their object's path.
#include "platform/audio/AudioSource.h"

#include "platform/scene/SceneObject.h"

namespace hd {

void AudioSource::Play() {
    Stop();
    if (Clip) voice_ = AudioDevice::Current().Play(*Clip, Object().Path(), Volume, Loop, IsMusic);
}

void AudioSource::Stop() {
    if (voice_ == 0) return;
    AudioDevice::Current().Stop(voice_);
    voice_ = 0;
}

bool AudioSource::IsPlaying() const { return voice_ != 0 && AudioDevice::Current().Playing(voice_); }

void AudioSource::PlayOneShot(const AudioClip* clip) {
    if (clip) AudioDevice::Current().Play(*clip, Object().Path(), Volume, false, IsMusic);
}

}  // namespace hd
