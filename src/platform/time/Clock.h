// The game clock: seconds since start, constant within a frame, and the capped frame time.
#pragma once

#include <cstdint>

namespace hd {

class Clock {
public:
    static constexpr double MaxFrameTime = 0.333;

    Clock();
    ~Clock();
    Clock(const Clock&) = delete;
    Clock& operator=(const Clock&) = delete;

    // With a fixed step every frame lasts exactly that long, whatever the wall clock says.
    void SetFixedStep(double seconds) { fixedStep_ = seconds; }
    double FixedStep() const { return fixedStep_; }
    // Starts a new frame that lasted `wallSeconds` of real time.
    void Advance(double wallSeconds);

    double Time() const { return now_; }
    float DeltaTime() const { return static_cast<float>(delta_); }
    uint64_t Frame() const { return frame_; }

    // The clock of the running world.
    static double Now();
    static float FrameTime();
    static uint64_t FrameNumber();

private:
    double now_ = 0;
    double delta_ = 0;
    double fixedStep_ = 0;
    uint64_t frame_ = 0;
    Clock* previous_;
};

}  // namespace hd
