// The one random source: seeded runs repeat, integer ranges exclude the top, float ranges reach both ends.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/random/Random.h"

namespace hd {
namespace {

TEST(RandomTest, TheSameSeedGivesTheSameSequence) {
    auto draw = [] {
        std::vector<uint64_t> v;
        for (int i = 0; i < 16; ++i) v.push_back(Random::NextBits());
        return v;
    };
    Random::Seed(42);
    auto a = draw();
    Random::Seed(42);
    EXPECT_EQ(draw(), a);
    Random::Seed(43);
    // A Seed that ignored its argument would pass the check above but fail here.
    EXPECT_NE(draw(), a);
}

TEST(RandomTest, IntegerRangesIncludeTheLowerAndExcludeTheUpperBound) {
    Random::Seed(1);
    std::set<int> seen;
    // With four possible values, 4000 draws make missing one of them practically impossible.
    for (int i = 0; i < 4000; ++i) {
        int v = Random::Range(-1, 3);
        ASSERT_GE(v, -1);
        ASSERT_LT(v, 3);
        seen.insert(v);
    }
    EXPECT_EQ(seen, (std::set<int>{-1, 0, 1, 2}));
    EXPECT_EQ(Random::Range(5, 5), 5) << "an empty range gives its lower bound";
    EXPECT_EQ(Random::Range(1, 2), 1);
}

TEST(RandomTest, FloatRangesReachBothBounds) {
    Random::Seed(7);
    // Each starts at the opposite bound, so neither end counts as reached until a draw hits it
    // exactly.
    float lo = 1, hi = 0;
    // Stops once both 0 and 1 have been drawn; the cap makes a range that misses an end fail below
    // instead of looping forever.
    for (int i = 0; i < 20'000'000 && (lo > 0 || hi < 1); ++i) {
        float v = Random::Range(0.0f, 1.0f);
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_EQ(lo, 0.0f);
    EXPECT_EQ(hi, 1.0f);
    EXPECT_EQ(Random::Range(2.5f, 2.5f), 2.5f);
}

}  // namespace
}  // namespace hd
