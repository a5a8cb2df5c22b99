// Error lines to stderr, and to the trace from the game's thread.
#include "platform/trace/Log.h"

#include <cstdio>
#include <thread>

#include "platform/trace/Trace.h"

namespace hd {
namespace {
// Static initialisation runs on the thread that later runs main(), which is the game's.
const std::thread::id GameThread = std::this_thread::get_id();
}  // namespace

void Log::Error(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    if (std::this_thread::get_id() == GameThread) Trace::Emit("error", {{"what", line}});
}

}  // namespace hd
