// One current clock per process, so that game code reads the time without plumbing.
#include "platform/time/Clock.h"

#include <algorithm>
#include <cassert>

namespace hd {
namespace {
Clock* current = nullptr;
}

Clock::Clock() : previous_(current) { current = this; }

Clock::~Clock() {
    assert(current == this && "clocks must be destroyed in reverse order of creation");
    current = previous_;
}

void Clock::Advance(double wallSeconds) {
    delta_ = fixedStep_ > 0 ? fixedStep_ : std::clamp(wallSeconds, 0.0, MaxFrameTime);
    now_ += delta_;
    ++frame_;
}

double Clock::Now() { return current ? current->now_ : 0.0; }
float Clock::FrameTime() { return current ? static_cast<float>(current->delta_) : 0.0f; }
uint64_t Clock::FrameNumber() { return current ? current->frame_ : 0; }

}  // namespace hd
