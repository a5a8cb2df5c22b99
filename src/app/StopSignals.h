// SIGTERM and SIGINT end a run as a quit does, with its save: the handler only raises a flag
// that the frame loop reads. A second signal ends the process at once.
#pragma once

namespace hd {

class StopSignals {
public:
    // Replaces the default actions (and SDL's, which only a window's event pump would see).
    static void Install();
    static bool Received();
};

}  // namespace hd
