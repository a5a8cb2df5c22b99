#include "app/StopSignals.h"

#include <csignal>
#include <initializer_list>

namespace hd {
namespace {

volatile std::sig_atomic_t received = 0;

extern "C" void OnStopSignal(int) { received = 1; }

}  // namespace

void StopSignals::Install() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // Back to the default after the first: a run that does not stop can still be ended.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    for (int signal : {SIGTERM, SIGINT}) sigaction(signal, &action, nullptr);
}

bool StopSignals::Received() { return received != 0; }

}  // namespace hd
