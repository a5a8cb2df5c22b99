// Input scripts. Times count from the block's anchor (the start, or the event its `on`
// line waits for); due commands run in file order at the first frame at or after their time.
#include "platform/input/ScriptPlayer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

#include "platform/storage/FileStore.h"
#include "platform/trace/Trace.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiSystem.h"

namespace hd {
namespace {

// Turns the text of an input script into blocks of timed commands and plays them against a running
// world. Parse goes line by line and stops at the first bad line. The player keeps commands in a
// list sorted by absolute time, and a trace listener adds the next block when the event it waits
// for arrives. Until a quit is requested, BeforeInput first lifts the fingers and keys whose time
// has come, then runs the commands that are due. Touches and keys go through Input's queue, so
// they take effect at its next BeginFrame.
constexpr const char* AbilityButtonPath = "Canvas/AbilityButton";
// Far above any script written by hand or by a tool; /dev/zero and the like are not scripts.
constexpr std::size_t MaxScriptBytes = 4 << 20;

// The whole word must be the number: '1.5s' leaves ptr short of the end and fails. from_chars also
// reads 'inf' and 'nan', which isfinite turns away; a NaN time would pass the check for negatives
// and upset the sort in StartBlock.
bool Number(const std::string& text, double& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && std::isfinite(out);
}

bool Int(const std::string& text, int& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

// Cuts from '#' on before trimming, so a path or file name cannot contain '#'. Dropping '\r' lets
// files with Windows line ends parse the same.
std::string Trim(std::string s) {
    auto hash = s.find('#');
    if (hash != std::string::npos) s.erase(hash);
    auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

std::vector<std::string> Words(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// The rest of the line after the first `skip` words, spaces inside kept (paths have spaces).
std::string Rest(const std::string& line, int skip) {
    // With '2 press Canvas/Play Button' and skip 2, pos stops at the blank after 'press' and Trim
    // leaves 'Canvas/Play Button'. When the words run out, pos becomes npos and stays there, so
    // the result is empty.
    std::size_t pos = 0;
    for (int i = 0; i < skip; ++i) {
        pos = line.find_first_not_of(" \t", pos);
        pos = line.find_first_of(" \t", pos);
    }
    return Trim(pos == std::string::npos ? std::string() : line.substr(pos));
}

// Reads one command into `c`; the problem in a few words, or empty when the line is a command.
std::string ParseCommand(const std::string& line, ScriptCommand& c) {
    std::vector<std::string> w = Words(line);
    if (w.size() < 2 || !Number(w[0], c.Time) || c.Time < 0) return "expected a time and a command";
    const std::string& verb = w[1];
    auto point = [&](std::size_t at) {
        double x = 0, y = 0;
        bool ok = w.size() == at + 2 && Number(w[at], x) && Number(w[at + 1], y);
        c.Position = {static_cast<float>(x), static_cast<float>(y)};
        return ok;
    };
    using K = ScriptCommand::Verb;
    if (verb == "press") {
        c.Kind = K::Press;
        c.Text = Rest(line, 2);
        if (c.Text.empty()) return "press needs an object path";
    } else if (verb == "down" || verb == "move") {
        c.Kind = verb == "down" ? K::Down : K::Move;
        if (w.size() < 3 || !Int(w[2], c.Finger) || !point(3)) return verb + " needs a finger and x y";
    } else if (verb == "up") {
        c.Kind = K::Up;
        if (w.size() != 3 || !Int(w[2], c.Finger)) return "up needs a finger";
    } else if (verb == "key") {
        c.Kind = K::KeyBack;
        if (w.size() != 3 || w[2] != "back") return "the only key is 'back'";
    } else if (verb == "hold") {
        c.Kind = K::HoldAbility;
        if (w.size() != 4 || w[2] != "ability" || !Number(w[3], c.Seconds) || c.Seconds < 0)
            return "expected 'hold ability SECONDS'";
    } else if (verb == "screenshot") {
        c.Kind = K::Screenshot;
        c.Text = Rest(line, 2);
        if (c.Text.empty()) return "screenshot needs a file";
    } else if (verb == "quit") {
        c.Kind = K::Quit;
        if (w.size() != 2) return "quit takes nothing";
    } else {
        return "unknown command '" + verb + "'";
    }
    return {};
}

}  // namespace

std::optional<std::vector<ScriptBlock>> ScriptPlayer::Parse(const std::string& text, std::string* error) {
    // Even an empty script yields one block, which the constructor relies on when it starts block
    // 0. Commands ahead of the first 'on' line land in it.
    std::vector<ScriptBlock> blocks(1);
    std::istringstream in(text);
    int number = 0;
    for (std::string raw; std::getline(in, raw);) {
        // Counted before blank and comment lines are skipped, so messages match the line numbers
        // of the file.
        ++number;
        std::string line = Trim(raw);
        if (line.empty()) continue;
        std::vector<std::string> w = Words(line);
        if (w[0] == "on") {
            if (w.size() != 2) {
                if (error) *error = "line " + std::to_string(number) + ": expected 'on EVENT'";
                return std::nullopt;
            }
            blocks.push_back({w[1], {}});
            continue;
        }
        ScriptCommand c{};
        c.Line = number;
        std::string why = ParseCommand(line, c);
        if (!why.empty()) {
            if (error) *error = "line " + std::to_string(number) + ": " + why;
            return std::nullopt;
        }
        blocks.back().Commands.push_back(c);
    }
    return blocks;
}

std::optional<std::vector<ScriptBlock>> ScriptPlayer::ParseFile(const std::string& path, std::string* error) {
    std::string why;
    auto bytes = ReadFileLimited(path, MaxScriptBytes, &why);
    if (!bytes) {
        if (error) *error = "input file: " + why;
        return std::nullopt;
    }
    auto blocks = Parse(std::string(bytes->begin(), bytes->end()), &why);
    if (!blocks && error) *error = path + ": " + why;
    return blocks;
}

ScriptPlayer::ScriptPlayer(World& world, std::vector<ScriptBlock> blocks,
                           std::function<void(const std::string&)> screenshot)
    : world_(world), blocks_(std::move(blocks)), screenshot_(std::move(screenshot)) {
    // The listener captures this, so the destructor must remove it. It compares against the next
    // block alone: an event that comes before its block's turn is not remembered. The anchor is
    // the time in the event's own record, not that of the next frame.
    listener_ = Trace::AddListener([this](std::string_view event, const TraceFields& record) {
        if (nextBlock_ < blocks_.size() && event == blocks_[nextBlock_].WaitFor) {
            StartBlock(nextBlock_, record["t"].get<double>());
        }
    });
    StartBlock(0, 0);
}

ScriptPlayer::~ScriptPlayer() { Trace::RemoveListener(listener_); }

void ScriptPlayer::StartBlock(std::size_t index, double anchor) {
    // A command at 2 in a block anchored at 12.5 is due at 14.5. Commands still waiting from
    // earlier blocks stay in the list and are merged by time.
    for (const ScriptCommand& c : blocks_[index].Commands) due_.push_back({anchor + c.Time, c});
    // Stable: commands due at the same time keep their file order.
    std::stable_sort(due_.begin(), due_.end(), [](const Due& a, const Due& b) { return a.At < b.At; });
    nextBlock_ = index + 1;
}

// A script still waiting for an event is not finished, nor is one with a generated finger still to
// lift.
bool ScriptPlayer::Finished() const { return nextBlock_ >= blocks_.size() && due_.empty() && releases_.empty(); }

void ScriptPlayer::BeforeInput() {
    // A quit, a stop signal's too, ends the script as it ends a player's input: while the game
    // waits for its last save, nothing more is pressed.
    if (world_.QuitRequested()) return;
    double now = Clock::Now();
    Input& input = world_.GetInput();
    // Lifts run ahead of new commands, so a finger that a press puts down in this call stays down
    // until a later one, even though its release time is already now.
    for (auto it = releases_.begin(); it != releases_.end();) {
        if (it->first <= now) {
            input.FingerUp(it->second);
            it = releases_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = keyReleases_.begin(); it != keyReleases_.end();) {
        if (*it <= now) {
            input.KeyUp(Key::Back);
            it = keyReleases_.erase(it);
        } else {
            ++it;
        }
    }
    std::size_t ready = 0;
    while (ready < due_.size() && due_[ready].At <= now) ++ready;
    // The due commands leave due_ before they run: a command may emit a trace event, and the
    // listener can then call StartBlock, which grows and sorts due_ and would invalidate iterators
    // into it.
    std::vector<Due> batch(due_.begin(), due_.begin() + static_cast<std::ptrdiff_t>(ready));
    due_.erase(due_.begin(), due_.begin() + static_cast<std::ptrdiff_t>(ready));
    for (const Due& d : batch) {
        if (!error_.empty()) return;
        Run(d.Command);
    }
}

void ScriptPlayer::Run(const ScriptCommand& c) {
    Input& input = world_.GetInput();
    double now = Clock::Now();
    using K = ScriptCommand::Verb;
    switch (c.Kind) {
        case K::Press: Press(c); break;
        case K::Down: input.FingerDown(c.Finger, c.Position); break;
        case K::Move: input.FingerMove(c.Finger, c.Position); break;
        case K::Up: input.FingerUp(c.Finger); break;
        case K::KeyBack:
            input.KeyDown(Key::Back);
            // Due at once, but this call has already handled its key releases, so the key goes up
            // at the next one.
            keyReleases_.push_back(now);
            break;
        case K::HoldAbility: {
            SceneObject* button = world_.Find(AbilityButtonPath);
            RectTransform* rect = button ? button->Get<RectTransform>() : nullptr;
            if (!rect || !button->ActiveInHierarchy()) return Fail(c, std::string("no active ") + AbilityButtonPath);
            // Generated ids count up from 1000, which keeps them apart from script fingers with
            // lower ids.
            int finger = nextFinger_++;
            input.FingerDown(finger, rect->WorldRect().Center());
            // The hold counts from when the command runs, not from when it was due: 2 seconds
            // started at 3.02 end at the first frame at or after 5.02.
            releases_.push_back({now + c.Seconds, finger});
            break;
        }
        case K::Screenshot:
            if (screenshot_) screenshot_(c.Text);
            break;
        case K::Quit: world_.Quit(); break;
    }
}

void ScriptPlayer::Press(const ScriptCommand& c) {
    SceneObject* target = world_.Find(c.Text);
    if (!target) return Fail(c, "press: no object at path '" + c.Text + "'");
    std::string why;
    if (!UiSystem::IsPressable(*target, &why)) return Fail(c, "press: '" + c.Text + "' " + why);
    RectTransform* rect = target->Get<RectTransform>();
    int finger = nextFinger_++;
    world_.GetInput().FingerDown(finger, rect->WorldRect().Center());
    // Up one frame later: any later time works, since lifts are applied at the next frame.
    releases_.push_back({Clock::Now(), finger});
}

void ScriptPlayer::Fail(const ScriptCommand& c, const std::string& what) {
    // Set before anything else here, since BeforeInput tests error_ to drop the rest of its batch.
    error_ = "input script line " + std::to_string(c.Line) + ": " + what;
    Trace::Emit("error", {{"what", error_}});
    world_.Quit();
}

}  // namespace hd
