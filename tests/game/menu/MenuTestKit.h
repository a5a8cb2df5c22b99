// What the menu tests share: the menu's controller, taps anywhere on screen, and the clips that
// the menu's sound source played.
#pragma once

#include <string>
#include <vector>

#include "menu/MainMenu.h"
#include "platform/audio/AudioDevice.h"
#include "platform/ui/RectTransform.h"
#include "support/TestWorld.h"

namespace hd {

inline MainMenu& Menu(TestWorld& t) { return *t.world.Find("Main Camera")->Get<MainMenu>(); }

// A finger down and up at a screen point, pressable or not.
inline void TapAt(TestWorld& t, Vec2 at) {
    t.world.GetInput().FingerDown(78, at);
    t.Frames(1);
    t.world.GetInput().FingerUp(78);
    t.Frames(1);
}

// Taps a scrollbar's track where its handle would be centred at value v.
inline void TapScrollbarAt(TestWorld& t, const std::string& path, float v, float handleShare) {
    Rect track = t.world.Find(path)->Get<RectTransform>()->WorldRect();
    float handle = track.w * handleShare;
    TapAt(t, {track.x + handle / 2 + v * (track.w - handle), track.y + track.h / 2});
}

// Clip names played on the menu's sound source since the log was last cleared.
inline std::vector<std::string> MenuSoundsPlayed() {
    std::vector<std::string> clips;
    for (const AudioDevice::PlayRecord& r : AudioDevice::Current().Log()) {
        if (r.Source == "Menu Sounds") clips.push_back(r.Clip);
    }
    return clips;
}

inline std::size_t Clicks() {
    std::size_t n = 0;
    for (const std::string& clip : MenuSoundsPlayed()) n += clip.starts_with("click_");
    return n;
}

}  // namespace hd
