// The one seedable random source of the game.
#pragma once

#include <cstdint>

namespace hd {

class Random {
public:
    static void Seed(uint64_t seed);
    // Integers from lo (included) to hi (excluded); hi <= lo gives lo.
    static int Range(int lo, int hi);
    // Floats from lo to hi, both included.
    static float Range(float lo, float hi);
    static uint64_t NextBits();
};

}  // namespace hd
