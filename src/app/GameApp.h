// Puts the engine, the game services and the content together and runs it one frame per call,
// so that a host loop (a desktop while loop, a browser's animation frames) drives it.
#pragma once

#include <memory>
#include <string>

#include "app/CommandLine.h"

namespace hd {

class RenderDevice;

class GameApp {
public:
    explicit GameApp(Options options);
    ~GameApp();
    GameApp(const GameApp&) = delete;
    GameApp& operator=(const GameApp&) = delete;

    // Runs until a normal end; the process exit status.
    int Run();

    // For a host that owns the loop: Launch once, then Step until it returns false; ExitStatus after.
    bool Launch();
    bool Step();
    int ExitStatus() const { return exitStatus_; }
    // The app goes to the background: a running run pauses and the profile is saved.
    static void EnterBackground();
    // The window's drawing, for a host that maps between the page and the logical screen; null before Launch.
    const RenderDevice* Device() const;

private:
    struct Session;
    // Playing, then a few frames letting cloud writes land, then done.
    enum class Phase { Playing, Leaving, Done };
    bool Start(std::string& error);
    void PlayFrame();
    void BeginLeaving();
    void LeaveFrame();
    // The exit outputs; the first output that could not be written, or empty.
    std::string Finish();
    std::string FailedOutput();

    Options options_;
    std::unique_ptr<Session> session_;
    Phase phase_ = Phase::Playing;
    int exitStatus_ = 0;
};

}  // namespace hd
