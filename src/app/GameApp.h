// Puts the engine, the game services and the content together and runs the frame loop.
#pragma once

#include <memory>
#include <string>

#include "app/CommandLine.h"

namespace hd {

class GameApp {
public:
    explicit GameApp(Options options);
    ~GameApp();
    GameApp(const GameApp&) = delete;
    GameApp& operator=(const GameApp&) = delete;

    // Runs until a normal end; the process exit status.
    int Run();

private:
    struct Parts;
    bool Start(std::string& error);
    void Loop();
    // The exit save and the exit outputs; the first output that could not be written, or empty.
    std::string Finish();
    std::string FailedOutput();
    void WaitForCloudWrites();

    Options options_;
    std::unique_ptr<Parts> parts_;
};

}  // namespace hd
