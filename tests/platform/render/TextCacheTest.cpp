// Preparing text: the warm-up runs in small steps, ends, and is not repeated for text already
// prepared.
#include <gtest/gtest.h>

#include "platform/render/TextCache.h"

namespace hd {
namespace {

int StepsToWarm(TextCache& cache) {
    int steps = 0;
    for (; cache.Warming() && steps < 10000; ++steps) cache.WarmStep();
    return steps;
}

TEST(TextCacheTest, PreparedTextWarmsInManySmallStepsOnce) {
    TextCache cache(nullptr, false);
    std::vector<TextRun> runs{{"Best time: ", true, std::nullopt}, {"127.2s \xc3\x97 2", false, std::nullopt}};
    TextStyle style{.FontSize = 40};
    cache.Prepare(runs, style, 0.5f);
    ASSERT_TRUE(cache.Warming());
    // Two fonts opened, then printable ASCII and the multiplication sign, a few glyphs a step.
    int steps = StepsToWarm(cache);
    EXPECT_GT(steps, 2 * 95 / 4) << "each step does a small piece";
    EXPECT_LT(steps, 10000) << "the warm-up ends";

    cache.Prepare(runs, style, 0.5f);
    cache.Prepare({{"Coins: 12", true, std::nullopt}}, style, 0.5f);
    EXPECT_FALSE(cache.Warming()) << "nothing new at a size already warm";
    cache.Prepare(runs, style, 1.0f);
    EXPECT_TRUE(cache.Warming()) << "another scale is another font size";
    EXPECT_LT(StepsToWarm(cache), 10000);
}

}  // namespace
}  // namespace hd
