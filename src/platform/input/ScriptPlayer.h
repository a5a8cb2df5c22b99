// Plays an input script: timed touches, presses of named widgets, keys, waits on trace events.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/scene/World.h"

namespace hd {

struct ScriptCommand {
    enum class Verb { Press, Down, Move, Up, KeyBack, HoldAbility, Screenshot, Quit };
    Verb Kind = Verb::Quit;
    double Time = 0;  // seconds after the block's anchor
    int Finger = 0;
    Vec2 Position;
    double Seconds = 0;
    std::string Text;  // path or file
    int Line = 0;
};

// Commands between two `on` lines; the block starts when its event arrives.
struct ScriptBlock {
    std::string WaitFor;  // empty for the first block
    std::vector<ScriptCommand> Commands;
};

class ScriptPlayer : public FrameSystem {
public:
    // Parses a script; on failure returns nullopt with one line naming the problem.
    static std::optional<std::vector<ScriptBlock>> Parse(const std::string& text, std::string* error = nullptr);
    static std::optional<std::vector<ScriptBlock>> ParseFile(const std::string& path, std::string* error = nullptr);

    ScriptPlayer(World& world, std::vector<ScriptBlock> blocks, std::function<void(const std::string&)> screenshot);
    ~ScriptPlayer() override;
    ScriptPlayer(const ScriptPlayer&) = delete;
    ScriptPlayer& operator=(const ScriptPlayer&) = delete;

    void BeforeInput() override;

    // Set when a command could not be carried out; the run then stops with status 2.
    const std::string& Error() const { return error_; }
    bool Finished() const;

private:
    struct Due {
        double At;
        ScriptCommand Command;
    };
    void StartBlock(std::size_t index, double anchor);
    void Run(const ScriptCommand& c);
    void Press(const ScriptCommand& c);
    void Fail(const ScriptCommand& c, const std::string& what);

    World& world_;
    std::vector<ScriptBlock> blocks_;
    std::function<void(const std::string&)> screenshot_;
    std::vector<Due> due_;
    std::vector<std::pair<double, int>> releases_;  // finger lifts, by time
    std::vector<double> keyReleases_;
    std::size_t nextBlock_ = 0;
    int listener_ = 0;
    int nextFinger_ = 1000;
    std::string error_;
};

}  // namespace hd
