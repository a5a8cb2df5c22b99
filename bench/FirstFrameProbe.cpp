// Loaded into the game with LD_PRELOAD by startup_time: at the first presented frame it writes the
// monotonic clock's time to the descriptor named by HD_FIRST_FRAME_FD, then lets SDL present as usual.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>

struct SDL_Renderer;

namespace {

bool reported = false;

void ReportOnce() {
    if (reported) return;
    reported = true;
    const char* fd = std::getenv("HD_FIRST_FRAME_FD");
    if (!fd) return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    int64_t ns = int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
    [[maybe_unused]] ssize_t written = write(std::atoi(fd), &ns, sizeof ns);
}

}  // namespace

extern "C" void SDL_RenderPresent(SDL_Renderer* renderer) {
    using Present = void (*)(SDL_Renderer*);
    static auto real = reinterpret_cast<Present>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
    ReportOnce();
    if (real) real(renderer);
}
