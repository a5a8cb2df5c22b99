// 32-bit floats through JSON text: whatever the writer prints reads back to the same float.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "platform/storage/JsonFloat.h"

namespace hd {
namespace {

TEST(JsonFloatTest, ShortestTextOfKnownFloats) {
    EXPECT_EQ(ShortestFloatText(0.1f), "0.1");
    EXPECT_EQ(ShortestFloatText(1e-45f), "1e-45");
    EXPECT_EQ(ShortestFloatText(3.4028235e38f), "3.4028235e+38");
    EXPECT_EQ(ShortestFloatText(16777216.0f), "16777216");
    EXPECT_EQ(ShortestFloatText(-1.5f), "-1.5");
}

// A spread of bit patterns over every exponent, both signs, subnormals included.
TEST(JsonFloatTest, EveryFloatOfASweepSurvivesAJsonRoundTrip) {
    int checked = 0;
    for (uint64_t bits = 0; bits <= UINT32_MAX; bits += 65521) {
        float f = std::bit_cast<float>(static_cast<uint32_t>(bits));
        if (!std::isfinite(f)) continue;
        std::string text = nlohmann::json(JsonFloat(f)).dump();
        auto back = static_cast<float>(nlohmann::json::parse(text).get<double>());
        ASSERT_EQ(std::bit_cast<uint32_t>(back), std::bit_cast<uint32_t>(f)) << text;
        ASSERT_EQ(std::strtof(ShortestFloatText(f).c_str(), nullptr), f) << ShortestFloatText(f);
        ++checked;
    }
    EXPECT_GT(checked, 60000);
}

}  // namespace
}  // namespace hd
