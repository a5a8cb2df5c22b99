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
    TextStyle style{.FontSize = 80};
    cache.Prepare(runs, style, 1);
    ASSERT_TRUE(cache.Warming());
    // Two fonts and about 190 glyphs at 80 pixels, a millisecond and a half of them a step.
    int steps = StepsToWarm(cache);
    EXPECT_GT(steps, 3) << "the work is spread over frames";
    EXPECT_LT(steps, 10000) << "the warm-up ends";

    cache.Prepare(runs, style, 1);
    cache.Prepare({{"Coins: 12", true, std::nullopt}}, style, 1);
    EXPECT_FALSE(cache.Warming()) << "nothing new at a size already warm";
    cache.Prepare(runs, style, 0.5f);
    EXPECT_TRUE(cache.Warming()) << "another scale is another font size";
    EXPECT_LT(StepsToWarm(cache), 10000);
}

}  // namespace
}  // namespace hd
