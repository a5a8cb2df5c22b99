// A checksum of bytes and numbers, for telling files and their sources apart.
#pragma once

#include <cstdint>
#include <span>

namespace hd {

// Not a defence against a forger: four lanes of multiply-and-fold over 64-bit
// words, a few bytes per cycle, and a change within any one word always changes the result.
class Fingerprint {
public:
    void Add(std::span<const uint8_t> bytes);
    void Add(uint64_t value);
    uint64_t Value() const;

private:
    void Mix(uint64_t word);
    uint64_t lanes_[4] = {0x9e3779b97f4a7c15ull, 0xc2b2ae3d27d4eb4full, 0x165667b19e3779f9ull, 0x27d4eb2f165667c5ull};
    uint64_t words_ = 0;
    uint64_t total_ = 0;
    uint64_t pending_ = 0;
    int pendingBytes_ = 0;
};

}  // namespace hd
