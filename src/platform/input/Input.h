// Touches, keys and named axes of the current frame, fed by the window, scripts or autoplay.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/Math.h"

namespace hd {

struct Touch {
    int FingerId = 0;
    Vec2 Position;  // logical screen units, origin bottom-left
    float Radius = 0;
    float RadiusVariance = 0;
};

enum class Key { Back, Space, FullScreen };

// A finger going down or up in this frame, for widget press routing.
struct TouchEdge {
    int FingerId = 0;
    Vec2 Position;
};

class Input {
public:
    Input();
    ~Input();
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // Feeding: events are queued and take effect at the next BeginFrame.
    void FingerDown(int finger, Vec2 position, float radius = 0, float radiusVariance = 0);
    void FingerMove(int finger, Vec2 position);
    void FingerUp(int finger);
    void KeyDown(Key key);
    void KeyUp(Key key);
    void ReleaseAll();

    void BeginFrame();

    // While captured (a services overlay is open) the game sees no touches and no keys.
    void SetCaptured(bool captured) { captured_ = captured; }
    bool Captured() const { return captured_; }

    const std::vector<Touch>& RawTouches() const { return touches_; }
    const std::vector<TouchEdge>& Downs() const { return downs_; }
    const std::vector<TouchEdge>& Ups() const { return ups_; }
    bool RawKeyDown(Key key) const;
    bool RawKeyHeld(Key key) const;

    void DefineAxis(std::string name, std::function<float()> reader);

    // The running game's view of the current input.
    static Input& Current();
    static const std::vector<Touch>& Touches();
    static bool BackKeyDown();
    static bool KeyHeld(Key key);
    static float Axis(std::string_view name);

private:
    struct Event {
        enum class Kind { Down, Move, Up, KeyDown, KeyUp } kind;
        int finger = 0;
        Vec2 position;
        float radius = 0, variance = 0;
        Key key = Key::Back;
    };
    void Apply(const Event& e, std::vector<int>& wentDown);

    std::vector<Event> queued_;
    std::vector<Touch> touches_;
    std::vector<TouchEdge> downs_, ups_;
    std::map<Key, bool> held_, pressed_;
    std::map<std::string, std::function<float()>, std::less<>> axes_;
    bool captured_ = false;
    Input* previous_;
};

}  // namespace hd
