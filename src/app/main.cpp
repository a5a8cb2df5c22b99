// Entry point of the game binary.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/GameApp.h"

// Parses the arguments, then prints the usage text or runs the game. The exit status is 2 for a
// bad option, 1 for an exception out of the game, and otherwise what Run returns.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto options = hd::ParseCommandLine(args, error);
    if (!options) {
        std::fprintf(stderr, "harrowdusk: %s\n", error.c_str());
        return 2;
    }
    if (options->Help) {
        std::fputs(hd::UsageText().c_str(), stdout);
        return 0;
    }
    try {
        hd::GameApp app(*options);
        return app.Run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "harrowdusk: fatal: %s\n", e.what());
        return 1;
    }
}
