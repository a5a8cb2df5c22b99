// Command-line parsing: every value is checked, and a bad one is named in one line.
#include "app/CommandLine.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <map>
#include <string_view>

namespace hd {
namespace {

// Shorter frames would barely move the game clock; after hours of play, a step below about
// 1e-12 s does not move it at all.
constexpr double MinFixedDt = 1e-4;
// An 8K screen; larger windows only cost memory (16384 x 16384 took 1.3 GB).
constexpr int MinWindowSide = 64;
constexpr int MaxWindowWidth = 7680;
constexpr int MaxWindowHeight = 4320;

// The whole text has to be one number. Text like "0.5s" stops the parse before the end and fails,
// and empty text gives an error code. std::from_chars also accepts "inf" and "nan", so without the
// isfinite test an endless frame time would get through. On failure, out may already have been
// written: "0.5s" leaves 0.5 in it.
bool ParseDouble(const std::string& text, double& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && std::isfinite(out);
}

// Decimal only, with no leading space or plus sign. A number too large for Int fails with an error
// code instead of wrapping, and a minus sign fails when Int is unsigned.
template <class Int>
bool ParseInt(const std::string& text, Int& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

// Splits at the first 'x', so "1280x720" gives 1280 and 720, while "1280x720x2" fails because
// "720x2" is not a whole number. The range tests come last since w and h hold parsed values only
// once both parses have succeeded.
bool ParseSize(const std::string& text, int& w, int& h) {
    auto x = text.find('x');
    return x != std::string::npos && ParseInt(text.substr(0, x), w) && ParseInt(text.substr(x + 1), h) &&
           w >= MinWindowSide && h >= MinWindowSide && w <= MaxWindowWidth && h <= MaxWindowHeight;
}

// SCHEME://HOST:PORT and nothing more: the provider adds the paths.
bool IsServerUrl(const std::string& text) {
    constexpr int MaxPort = 65535;
    std::string_view rest = text;
    std::string_view scheme = rest.starts_with("https://") ? "https://" : "http://";
    if (!rest.starts_with(scheme)) return false;
    rest.remove_prefix(scheme.size());
    // The last colon is the one before the port, so a bracketed IPv6 host such as [::1]:8080
    // splits into "[::1]" and "8080".
    auto colon = rest.rfind(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    // Refuses a path, query, fragment or user name ahead of the port. One after the port, as in
    // "localhost:8080/", fails in ParseInt because of the trailing slash.
    if (rest.substr(0, colon).find_first_of("/?#@ ") != std::string_view::npos) return false;
    int port = 0;
    return ParseInt(std::string(rest.substr(colon + 1)), port) && port > 0 && port <= MaxPort;
}

using ValueSetter = std::function<bool(Options&, const std::string&)>;

// Each setter writes its value straight into the Options and returns whether it is acceptable. A
// refused value may therefore already be stored, so the caller has to drop the whole Options on
// false, as ParseCommandLine does.
const std::map<std::string, ValueSetter>& ValueOptions() {
    static const std::map<std::string, ValueSetter> options = {
        {"--data-dir", [](Options& o, const std::string& v) { return !(o.DataDir = v).empty(); }},
        {"--cache-dir", [](Options& o, const std::string& v) { return !(o.CacheDir = v).empty(); }},
        {"--services",
         [](Options& o, const std::string& v) {
             o.OfflineServices = v == "offline";
             o.ServicesUrl = IsServerUrl(v) ? v : "";
             return v == "local" || v == "offline" || !o.ServicesUrl.empty();
         }},
        {"--services-ca", [](Options& o, const std::string& v) { return !(o.ServicesCa = v).empty(); }},
        {"--services-db", [](Options& o, const std::string& v) { return !(o.ServicesDb = v).empty(); }},
        {"--services-latency",
         [](Options& o, const std::string& v) { return ParseDouble(v, o.ServicesLatency) && o.ServicesLatency >= 0; }},
        {"--fixed-dt",
         [](Options& o, const std::string& v) { return ParseDouble(v, o.FixedDt) && o.FixedDt >= MinFixedDt; }},
        {"--frames", [](Options& o, const std::string& v) { return ParseInt(v, o.Frames) && o.Frames > 0; }},
        {"--seed",
         [](Options& o, const std::string& v) {
             // Parsed into a local first, so o.Seed changes only on valid text. The type is
             // unsigned: "-1" is refused, 0 is accepted.
             uint64_t seed;
             if (!ParseInt(v, seed)) return false;
             o.Seed = seed;
             return true;
         }},
        {"--input", [](Options& o, const std::string& v) { return !(o.InputFile = v).empty(); }},
        {"--screenshot", [](Options& o, const std::string& v) { return !(o.ScreenshotFile = v).empty(); }},
        {"--trace", [](Options& o, const std::string& v) { return !(o.TraceFile = v).empty(); }},
        {"--dump-profile", [](Options& o, const std::string& v) { return !(o.DumpProfileFile = v).empty(); }},
        {"--frame-times", [](Options& o, const std::string& v) { return !(o.FrameTimesFile = v).empty(); }},
        {"--window", [](Options& o, const std::string& v) { return ParseSize(v, o.WindowWidth, o.WindowHeight); }},
    };
    return options;
}

const std::map<std::string, bool Options::*>& FlagOptions() {
    static const std::map<std::string, bool Options::*> flags = {
        {"--headless", &Options::Headless}, {"--autoplay", &Options::Autoplay},
        {"--fullscreen", &Options::Fullscreen}, {"--mute", &Options::Mute},
        {"--help", &Options::Help},
    };
    return flags;
}

}  // namespace

// Looks in the same tables as ParseCommandLine, so the two agree on which options take a value.
// Names must match exactly: "--seed=5" is Unknown.
OptionKind KindOfOption(const std::string& arg) {
    if (FlagOptions().contains(arg)) return OptionKind::Flag;
    return ValueOptions().contains(arg) ? OptionKind::Value : OptionKind::Unknown;
}

// args must not include the program's name, which would be refused as an unknown option. Parsing
// stops at the first problem, with error set and no Options returned; on success error is left
// untouched. When a value option is repeated, the last one wins.
std::optional<Options> ParseCommandLine(const std::vector<std::string>& args, std::string& error) {
    Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (auto flag = FlagOptions().find(arg); flag != FlagOptions().end()) {
            options.*(flag->second) = true;
            continue;
        }
        auto option = ValueOptions().find(arg);
        if (option == ValueOptions().end()) {
            error = "unknown option '" + arg + "' (see --help)";
            return std::nullopt;
        }
        if (i + 1 >= args.size()) {
            error = "option " + arg + " needs a value";
            return std::nullopt;
        }
        // Moves i past the value so that the loop does not read it as an option. The value is
        // taken whatever it looks like: "--trace --mute" sets the trace file to "--mute" and does
        // not mute.
        const std::string& value = args[++i];
        if (!option->second(options, value)) {
            error = "bad value '" + value + "' for " + arg + " (see --help)";
            return std::nullopt;
        }
    }
    // Done after the loop so that --headless and --fixed-dt work in either order. A 0 here cannot
    // have been given by the user, because the setter refuses anything below MinFixedDt.
    if (options.Headless && options.FixedDt == 0) options.FixedDt = 1.0 / 60.0;
    return options;
}

// The limits and option names are typed out by hand here, so a change to MinFixedDt, the window
// limits or either option table has to be repeated in this text.
std::string UsageText() {
    return "usage: harrowdusk [options]\n"
           "  --data-dir DIR            persistent data folder\n"
           "  --cache-dir DIR           files the game can make again (the sprites' atlas); default DIR\n"
           "  --services local|offline|http://HOST:PORT|https://HOST:PORT\n"
           "                            game services: the local provider, every sign-in fails, or a server\n"
           "  --services-ca FILE        a certificate (PEM) to trust for an https server, e.g. a self-signed one\n"
           "  --services-db FILE        the local provider's store (default DIR/services.sqlite)\n"
           "  --services-latency S      delay of each game-services completion (default 0.2)\n"
           "  --headless                no window and no audio device\n"
           "  --fixed-dt S              every frame lasts S seconds, S >= 0.0001 (default 1/60 with --headless)\n"
           "  --frames N                quit after N frames\n"
           "  --seed N                  seed of the random source\n"
           "  --input FILE              play a scripted input file\n"
           "  --screenshot FILE         write the last frame as PNG on exit\n"
           "  --trace FILE              write trace events, one JSON object per line\n"
           "  --dump-profile FILE       on exit, write the live profile as the cloud JSON record\n"
           "  --frame-times FILE        write the work time of every frame in ms, one per line\n"
           "  --autoplay                a built-in player plays\n"
           "  --window WxH              window size, 64x64 to 7680x4320\n"
           "  --fullscreen              start in full screen (F11 toggles)\n"
           "  --mute                    no sound\n";
}

}  // namespace hd
