// A loopback port that nothing listens on, for a game-services server out of reach.
#pragma once

namespace hd {

// Bound and let go at once: a connection to it is refused until something else takes it.
int ClosedLoopbackPort();

}  // namespace hd
