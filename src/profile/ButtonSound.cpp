// The choice is drawn even for a missing clip, so the random sequence does not depend on content.
#include "profile/ButtonSound.h"

#include "platform/audio/AudioSource.h"
#include "platform/random/Random.h"
#include "profile/SaveAndLoad.h"

namespace hd {

void PlayButtonSound(AudioSource* source, const std::vector<const AudioClip*>& pressed) {
    if (!SaveAndLoad::SaL || !SaveAndLoad::SaL->PlaySound || !source || pressed.size() < 2) return;
    const AudioClip* clip = pressed[static_cast<std::size_t>(Random::Range(0, 2))];
    if (clip) source->PlayOneShot(clip);
}

}  // namespace hd
