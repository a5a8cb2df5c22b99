// The checksum of the atlas cache: it must see any one changed byte, and not depend on how the
// same bytes were handed to it (the cache is summed in other pieces when read than when written).
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "platform/storage/Fingerprint.h"

namespace hd {
namespace {

uint64_t Sum(std::span<const uint8_t> bytes, std::vector<std::size_t> cuts) {
    Fingerprint f;
    std::size_t from = 0;
    cuts.push_back(bytes.size());
    for (std::size_t to : cuts) {
        f.Add(bytes.subspan(from, to - from));
        from = to;
    }
    return f.Value();
}

std::vector<uint8_t> Sample(std::size_t n) {
    std::vector<uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 37 + (i >> 8));
    return bytes;
}

TEST(Fingerprint, TheSameBytesInAnyPiecesGiveTheSameValue) {
    std::vector<uint8_t> bytes = Sample(301);
    uint64_t whole = Sum(bytes, {});
    for (const std::vector<std::size_t>& cuts : std::vector<std::vector<std::size_t>>{
             {1}, {7}, {8}, {9}, {31, 32, 33}, {3, 5, 100, 250}, {0, 0, 300}}) {
        EXPECT_EQ(Sum(bytes, cuts), whole) << cuts.size() << " cuts from " << cuts[0];
    }
}

TEST(Fingerprint, EveryChangedByteAndEveryLengthChangesTheValue) {
    std::vector<uint8_t> bytes = Sample(200);
    uint64_t whole = Sum(bytes, {});
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        for (uint8_t bit : {uint8_t{1}, uint8_t{0x80}}) {
            std::vector<uint8_t> changed = bytes;
            changed[i] ^= bit;
            EXPECT_NE(Sum(changed, {}), whole) << "byte " << i;
        }
    }
    // Zeros appended or one less: the length counts, not only the words.
    std::vector<uint8_t> longer = bytes;
    longer.push_back(0);
    EXPECT_NE(Sum(longer, {}), whole);
    EXPECT_NE(Sum(std::span(bytes).first(199), {}), whole);
    EXPECT_NE(Sum(std::vector<uint8_t>(16, 0), {}), Sum(std::vector<uint8_t>(24, 0), {}));
}

TEST(Fingerprint, NumbersAreTheirEightBytes) {
    Fingerprint a, b;
    a.Add(uint64_t{0x0102030405060708});
    b.Add(uint64_t{0x0102030405060709});
    EXPECT_NE(a.Value(), b.Value());
    EXPECT_NE(Fingerprint().Value(), a.Value());
}

}  // namespace
}  // namespace hd
