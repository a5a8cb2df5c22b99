// Input state per frame. A finger that goes down and up within one frame stays down for
// that frame and lifts at the next, so that every tap is seen at least once.
#include "platform/input/Input.h"

#include <algorithm>
#include <cassert>

namespace hd {
namespace {
// Collects input events in a queue and turns them into a steady picture for one frame. The event
// methods only append to queued_; BeginFrame clears last frame's changes and applies the queue in
// order, so queries made between two BeginFrame calls agree with each other. The static queries
// read the newest Input and report nothing while it is captured, whereas the Raw ones ignore
// capture.
Input* current = nullptr;
const std::vector<Touch> noTouches;
}  // namespace

// Inputs form a stack through previous_: a new one takes over, and its destructor hands control
// back.
Input::Input() : previous_(current) { current = this; }

Input::~Input() {
    assert(current == this && "inputs must be destroyed in reverse order of creation");
    current = previous_;
}

void Input::FingerDown(int finger, Vec2 position, float radius, float radiusVariance) {
    queued_.push_back({Event::Kind::Down, finger, position, radius, radiusVariance, Key::Back});
}
void Input::FingerMove(int finger, Vec2 position) { queued_.push_back({Event::Kind::Move, finger, position, 0, 0, Key::Back}); }
void Input::FingerUp(int finger) { queued_.push_back({Event::Kind::Up, finger, {}, 0, 0, Key::Back}); }
void Input::KeyDown(Key key) { queued_.push_back({Event::Kind::KeyDown, 0, {}, 0, 0, key}); }
void Input::KeyUp(Key key) { queued_.push_back({Event::Kind::KeyUp, 0, {}, 0, 0, key}); }

// The releases are queued like real ones, so touches and keys stay down until the next BeginFrame.
void Input::ReleaseAll() {
    for (const Touch& t : touches_) FingerUp(t.FingerId);
    for (auto& [key, down] : held_) {
        if (down) KeyUp(key);
    }
}

void Input::BeginFrame() {
    downs_.clear();
    ups_.clear();
    pressed_.clear();
    std::vector<Event> events;
    // Swapping leaves queued_ empty, so lifts put off in the loop below wait there for the next
    // frame, ahead of newer events.
    events.swap(queued_);
    std::vector<int> wentDown;
    for (const Event& e : events) {
        // If finger 3 goes down and up in one batch, the down is applied now and the up goes back
        // in the queue. Next frame wentDown starts empty, so the up is applied.
        bool liftsNewFinger = e.kind == Event::Kind::Up &&
                              std::find(wentDown.begin(), wentDown.end(), e.finger) != wentDown.end();
        if (liftsNewFinger) {
            queued_.push_back(e);
            continue;
        }
        Apply(e, wentDown);
    }
}

void Input::Apply(const Event& e, std::vector<int>& wentDown) {
    auto finger = std::find_if(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.FingerId == e.finger; });
    switch (e.kind) {
        case Event::Kind::Down:
            // A second down without a lift replaces the old touch, keeping one entry per finger.
            if (finger != touches_.end()) touches_.erase(finger);
            touches_.push_back({e.finger, e.position, e.radius, e.variance});
            downs_.push_back({e.finger, e.position});
            wentDown.push_back(e.finger);
            break;
        case Event::Kind::Move:
            if (finger != touches_.end()) finger->Position = e.position;
            break;
        case Event::Kind::Up:
            if (finger != touches_.end()) {
                // An up event carries no position, so the last known one is reported, read before
                // the erase invalidates the iterator.
                ups_.push_back({e.finger, finger->Position});
                touches_.erase(finger);
            }
            break;
        case Event::Kind::KeyDown:
            // A repeated down while the key is held is no new press. A quick press and release in
            // one frame still counts, as KeyUp leaves pressed_ alone.
            if (!held_[e.key]) pressed_[e.key] = true;
            held_[e.key] = true;
            break;
        case Event::Kind::KeyUp:
            held_[e.key] = false;
            break;
    }
}

bool Input::RawKeyDown(Key key) const {
    auto it = pressed_.find(key);
    return it != pressed_.end() && it->second;
}

bool Input::RawKeyHeld(Key key) const {
    auto it = held_.find(key);
    return it != held_.end() && it->second;
}

void Input::DefineAxis(std::string name, std::function<float()> reader) { axes_[std::move(name)] = std::move(reader); }

Input& Input::Current() {
    assert(current && "no input is running");
    return *current;
}

const std::vector<Touch>& Input::Touches() {
    // The result is a reference, so the empty case needs a list that outlives the call.
    return current && !current->captured_ ? current->touches_ : noTouches;
}

bool Input::BackKeyDown() { return current && !current->captured_ && current->RawKeyDown(Key::Back); }

bool Input::KeyHeld(Key key) { return current && !current->captured_ && current->RawKeyHeld(key); }

float Input::Axis(std::string_view name) {
    if (!current || current->captured_) return 0;
    auto it = current->axes_.find(name);
    // An unknown axis, or one defined with an empty reader, gives 0.
    return it != current->axes_.end() && it->second ? it->second() : 0.0f;
}

}  // namespace hd
