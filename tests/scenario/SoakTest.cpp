// Long autoplay sessions of the real binary, restarting after every death: no crash, and the
// scene population and the resident memory stay flat once the first runs have warmed up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "GameRun.h"

namespace hd {
namespace {

// Far above what a run fills the field with (about 100 to 200 objects), far below a leak's
// pace over an hour.
constexpr int64_t MaxObjects = 400;
// Allocator pools and caches settle within the first runs; later growth is a leak.
constexpr int WarmUpMinutes = 2;
constexpr int64_t MaxRssGrowthKb = 4 * 1024;

struct Soak {
    GameRun Run;
    std::vector<int64_t> Objects, RssKb;  // one per game-clock minute
    int Restarts = 0;
};

Soak Play(int seed, int minutes) {
    GameRunner runner;
    Soak soak;
    // Two frames over, as the clock's sum of 1/60 steps falls a hair short of each whole minute.
    soak.Run = runner.Run("", {"--window", "320x180", "--autoplay", "--services", "offline", "--seed",
                               std::to_string(seed), "--frames", std::to_string(minutes * 60 * 60 + 2)});
    for (const auto& e : soak.Run.All("stats")) {
        soak.Objects.push_back(e["objects"].get<int64_t>());
        soak.RssKb.push_back(e["rss_kb"].get<int64_t>());
    }
    for (const auto& e : soak.Run.All("scene")) soak.Restarts += e["index"] == 1;
    soak.Restarts = std::max(0, soak.Restarts - 1);
    return soak;
}

std::string Figures(const Soak& soak) {
    std::string text;
    for (std::size_t i = 0; i < soak.Objects.size(); ++i) {
        text += "minute " + std::to_string(i + 1) + ": " + std::to_string(soak.Objects[i]) + " objects, " +
                std::to_string(soak.RssKb[i]) + " kB\n";
    }
    return text + std::to_string(soak.Restarts) + " restarts\n";
}

void ExpectFlat(const Soak& soak, int minutes) {
    ASSERT_EQ(soak.Run.Status, 0) << soak.Run.Errors;
    ASSERT_EQ(soak.Run.Sequence().back(), "quit");
    EXPECT_TRUE(soak.Run.All("error").empty()) << soak.Run.All("error").front().dump();
    ASSERT_EQ(soak.Objects.size(), static_cast<std::size_t>(minutes)) << "one stats event a minute";
    std::printf("%s", Figures(soak).c_str());
    EXPECT_LE(*std::max_element(soak.Objects.begin(), soak.Objects.end()), MaxObjects) << Figures(soak);
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer keeps freed memory in quarantine (256 MiB by default), so the resident
    // size of a sanitizer build grows by design; the object count above still has to stay flat.
    return;
#endif
    int64_t settled = soak.RssKb[WarmUpMinutes - 1];
    int64_t peak = *std::max_element(soak.RssKb.begin() + WarmUpMinutes, soak.RssKb.end());
    EXPECT_LE(peak - settled, MaxRssGrowthKb) << Figures(soak);
}

// Seed 3's player dies within the first minutes, so the short soak covers restarts too.
TEST(SoakTest, TenMinutesWithRestartsStayFlat) {
    Soak soak = Play(3, 10);
    ExpectFlat(soak, 10);
    EXPECT_GE(soak.Restarts, 1);
}

// An hour per seed; run by the `slow` CTest entries, which set HD_SLOW.
class LongSoakTest : public ::testing::TestWithParam<int> {};

TEST_P(LongSoakTest, AnHourWithRestartsStaysFlat) {
    if (!std::getenv("HD_SLOW")) GTEST_SKIP() << "set HD_SLOW=1 (ctest -L slow) for the hour-long soak";
    Soak soak = Play(GetParam(), 60);
    ExpectFlat(soak, 60);
}

INSTANTIATE_TEST_SUITE_P(Seeds, LongSoakTest, ::testing::Range(1, 6),
                         [](const ::testing::TestParamInfo<int>& info) { return "Seed" + std::to_string(info.param); });

}  // namespace
}  // namespace hd
