// xoshiro256** seeded through splitmix64: fast, and identical on every platform.
#include "platform/random/Random.h"

namespace hd {
namespace {

// The generator would return nothing but zeros from an all-zero state, so these nonzero words also
// make draws before any Seed work, with the same sequence each run.
struct State {
    uint64_t s[4] = {0x9E3779B97F4A7C15ull, 0xBF58476D1CE4E5B9ull, 0x94D049BB133111EBull, 0x2545F4914F6CDD1Dull};
};

State& Gen() {
    static State state;
    return state;
}

uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

uint64_t SplitMix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

}  // namespace

// SplitMix advances the by-value seed on each call, so the four words come from successive steps,
// and one seed replays one sequence.
void Random::Seed(uint64_t seed) {
    for (uint64_t& word : Gen().s) word = SplitMix(seed);
}

uint64_t Random::NextBits() {
    uint64_t* s = Gen().s;
    uint64_t result = Rotl(s[1] * 5, 7) * 9;
    uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = Rotl(s[3], 45);
    return result;
}

int Random::Range(int lo, int hi) {
    if (hi <= lo) return lo;
    // Widened before subtracting, because hi - lo can overflow an int.
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo);
    // Rejection keeps every value equally likely.
    uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    // The limit is a multiple of span. With span 10 it ends in 610 and UINT64_MAX in 615, so the
    // top six values are drawn again.
    uint64_t r;
    do r = NextBits();
    while (r >= limit);
    return static_cast<int>(lo + static_cast<int64_t>(r % span));
}

float Random::Range(float lo, float hi) {
    // 24 random bits over 2^24 - 1 steps reach both ends exactly.
    double u = static_cast<double>(NextBits() >> 40) / static_cast<double>((1u << 24) - 1);
    return static_cast<float>(lo + (static_cast<double>(hi) - lo) * u);
}

}  // namespace hd
