// Runs the game in a browser page: options from the page's address, the data folder kept in the
// browser's own storage, trace lines on the console, one frame of the game per animation frame.
#pragma once

namespace hd {

class WebHost {
public:
    // Takes over the page's frame loop; returns at once, the page keeps running.
    static void Begin();
};

}  // namespace hd
