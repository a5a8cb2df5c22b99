// Plays the audio source of "Main Camera" if the profile wants music.
#include "menu/MusicStarter.h"

#include "platform/audio/AudioSource.h"
#include "platform/scene/World.h"
#include "profile/SaveAndLoad.h"

namespace hd {

void MusicStarter::BeforeFirstFrame() {
    SceneObject* camera = World::Current().Find("Main Camera");
    AudioSource* music = camera ? camera->Get<AudioSource>() : nullptr;
    if (music && SaveAndLoad::SaL && SaveAndLoad::SaL->PlayMusic) music->Play();
}

}  // namespace hd
