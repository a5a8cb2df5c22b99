// Turns SDL events into input: fingers (the mouse acts as one), keys, window and app events.
#pragma once

#include <cstdint>
#include <functional>
#include <map>

#include "platform/input/Input.h"

union SDL_Event;

namespace hd {

class RenderDevice;

struct AppEventHandlers {
    std::function<void()> Quit;
    std::function<void()> FocusLost;
    // Called from SDL's event filter so that it runs before the OS takes the time away.
    std::function<void()> EnteringBackground;
};

class EventPump {
public:
    EventPump(Input& input, RenderDevice& device, AppEventHandlers handlers);
    ~EventPump();
    EventPump(const EventPump&) = delete;
    EventPump& operator=(const EventPump&) = delete;

    void Pump();

private:
    static int Filter(void* self, SDL_Event* event);
    void Finger(const SDL_Event& e);
    void KeyEvent(const SDL_Event& e);
    int FingerNumber(int64_t sdlFinger);

    Input& input_;
    RenderDevice& device_;
    AppEventHandlers handlers_;
    std::map<int64_t, int> fingers_;
    int nextFinger_ = 1;
};

}  // namespace hd
