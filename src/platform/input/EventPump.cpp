// SDL makes touch events from the mouse (SDL_HINT_MOUSE_TOUCH_EVENTS) and mouse events from
// touches; we read only the touch events, so that no press counts twice. SDL has already put a
// touch's position into the renderer's viewport, which is the screen's area of the window.
#include "platform/input/EventPump.h"

#include <SDL.h>

#include "platform/render/RenderDevice.h"

namespace hd {

EventPump::EventPump(Input& input, RenderDevice& device, AppEventHandlers handlers)
    : input_(input), device_(device), handlers_(std::move(handlers)) {
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "1");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    SDL_SetEventFilter(&EventPump::Filter, this);
}

EventPump::~EventPump() { SDL_SetEventFilter(nullptr, nullptr); }

int EventPump::Filter(void* self, SDL_Event* event) {
    auto* pump = static_cast<EventPump*>(self);
    if (event->type == SDL_APP_WILLENTERBACKGROUND) {
        if (pump->handlers_.EnteringBackground) pump->handlers_.EnteringBackground();
        return 0;
    }
    return 1;
}

int EventPump::FingerNumber(int64_t sdlFinger) {
    auto it = fingers_.find(sdlFinger);
    if (it != fingers_.end()) return it->second;
    return fingers_[sdlFinger] = nextFinger_++;
}

void EventPump::Finger(const SDL_Event& e) {
    const SDL_TouchFingerEvent& t = e.tfinger;
    Vec2 at = device_.NormalizedToScreen(t.x, t.y);
    int finger = FingerNumber(t.fingerId);
    if (e.type == SDL_FINGERDOWN) {
        input_.FingerDown(finger, at);
    } else if (e.type == SDL_FINGERMOTION) {
        input_.FingerMove(finger, at);
    } else {
        input_.FingerUp(finger);
        fingers_.erase(t.fingerId);
    }
}

void EventPump::KeyEvent(const SDL_Event& e) {
    SDL_Keycode key = e.key.keysym.sym;
    bool down = e.type == SDL_KEYDOWN;
    if (down && e.key.repeat) return;
    if (key == SDLK_ESCAPE || key == SDLK_AC_BACK) {
        down ? input_.KeyDown(Key::Back) : input_.KeyUp(Key::Back);
    } else if (key == SDLK_SPACE) {
        down ? input_.KeyDown(Key::Space) : input_.KeyUp(Key::Space);
    } else if (key == SDLK_F11 && down) {
        device_.ToggleFullscreen();
    }
}

void EventPump::Pump() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                if (handlers_.Quit) handlers_.Quit();
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: Finger(e); break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: KeyEvent(e); break;
            case SDL_WINDOWEVENT:
                // Touches after a change of size are read in the new shape, as the next frame draws it.
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) device_.FitOutput();
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                    input_.ReleaseAll();
                    if (handlers_.FocusLost) handlers_.FocusLost();
                }
                break;
            default: break;
        }
    }
}

}  // namespace hd
