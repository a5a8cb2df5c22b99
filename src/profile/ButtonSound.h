// The press sound of a button: one of the first two clips of the list, at random, when sound is on.
#pragma once

#include <vector>

namespace hd {

struct AudioClip;
class AudioSource;

void PlayButtonSound(AudioSource* source, const std::vector<const AudioClip*>& pressed);

}  // namespace hd
