// Each lane is a chain of steps that are each one-to-one (xor a word, multiply by an odd number,
// fold the high half down), so a changed word leaves its lane changed to the end.
#include "platform/storage/Fingerprint.h"

#include <cstring>

namespace hd {
namespace {

constexpr uint64_t Multiplier = 0xff51afd7ed558ccdull;
constexpr int Lanes = 4;
constexpr int WordBytes = 8;

uint64_t Step(uint64_t lane, uint64_t word) {
    lane = (lane ^ word) * Multiplier;
    return lane ^ (lane >> 32);
}

uint64_t WordAt(const uint8_t* at) {
    uint64_t word;
    std::memcpy(&word, at, WordBytes);
    return word;
}

}  // namespace

void Fingerprint::Mix(uint64_t word) {
    uint64_t& lane = lanes_[words_ % Lanes];
    lane = Step(lane, word);
    ++words_;
}

void Fingerprint::Add(std::span<const uint8_t> bytes) {
    total_ += bytes.size();
    std::size_t i = 0;
    for (; pendingBytes_ != 0 && i < bytes.size(); ++i) {
        pending_ |= static_cast<uint64_t>(bytes[i]) << (8 * pendingBytes_);
        if (++pendingBytes_ == WordBytes) {
            Mix(pending_);
            pending_ = 0;
            pendingBytes_ = 0;
        }
    }
    for (; i + WordBytes <= bytes.size() && words_ % Lanes != 0; i += WordBytes) Mix(WordAt(bytes.data() + i));
    // The lanes side by side: four independent chains keep the multiplier busy.
    constexpr std::size_t Block = Lanes * WordBytes;
    for (; i + Block <= bytes.size(); i += Block) {
        const uint8_t* at = bytes.data() + i;
        for (int k = 0; k < Lanes; ++k) lanes_[k] = Step(lanes_[k], WordAt(at + k * WordBytes));
        words_ += Lanes;
    }
    for (; i + WordBytes <= bytes.size(); i += WordBytes) Mix(WordAt(bytes.data() + i));
    for (; i < bytes.size(); ++i) pending_ |= static_cast<uint64_t>(bytes[i]) << (8 * pendingBytes_++);
}

void Fingerprint::Add(uint64_t value) {
    uint8_t bytes[WordBytes];
    std::memcpy(bytes, &value, WordBytes);
    Add(bytes);
}

uint64_t Fingerprint::Value() const {
    uint64_t h = Step(total_, pending_ ^ static_cast<uint64_t>(pendingBytes_));
    for (uint64_t lane : lanes_) h = Step(h, lane);
    return Step(h, total_);
}

}  // namespace hd
