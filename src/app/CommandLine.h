// Options of the harrowdusk binary.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hd {

struct Options {
    std::string DataDir;  // empty: the platform's per-user folder
    std::string CacheDir;  // empty: DataDir
    bool OfflineServices = false;
    std::string ServicesUrl;  // empty: the local provider
    std::string ServicesCa;   // empty: the system's trust store
    std::string ServicesDb;  // empty: DataDir/services.sqlite
    double ServicesLatency = 0.2;
    bool Headless = false;
    double FixedDt = 0;  // 0: real frame times (1/60 with --headless)
    int64_t Frames = -1;
    std::optional<uint64_t> Seed;
    std::string InputFile;
    std::string ScreenshotFile;
    std::string TraceFile;
    std::string DumpProfileFile;
    std::string FrameTimesFile;
    bool Autoplay = false;
    int WindowWidth = 1280, WindowHeight = 720;
    bool Fullscreen = false;
    bool Mute = false;
    bool Help = false;
};

// What an argument such as "--seed" is to ParseCommandLine.
enum class OptionKind { Unknown, Flag, Value };
OptionKind KindOfOption(const std::string& arg);

// Parses argv; on a bad option returns nullopt and sets `error` to one line naming it.
std::optional<Options> ParseCommandLine(const std::vector<std::string>& args, std::string& error);
std::string UsageText();

}  // namespace hd
