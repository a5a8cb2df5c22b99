// Money-style rounding on exact values and thousands grouping.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "platform/ui/NumberFormat.h"

namespace hd {
namespace {

TEST(NumberFormatTest, FormatN1RoundsHalvesAwayFromZeroOnTheExactValueAndGroupsThousands) {
    struct Case {
        double value;
        const char* expected;
    };
    const Case cases[] = {
        {0, "0.0"},
        {0.05, "0.1"},
        {2.25, "2.3"},  // an exact tie: printf would round it to even
        {0.25, "0.3"},
        {-2.25, "-2.3"},
        {0.35, "0.3"},  // really 0.34999...: scaling by ten first would round it up
        {0.95, "0.9"},  // really 0.94999...
        {75.36, "75.4"},
        {1234.56, "1,234.6"},
        {-1234.5, "-1,234.5"},
        {999.95, "1,000.0"},  // really 999.95000...0455: the carry runs into a new group
        {9.96, "10.0"},
        {-0.04, "0.0"},  // no negative zero
        {-0.0, "0.0"},
        {1e7, "10,000,000.0"},
        {123456.0, "123,456.0"},
        {1180591620717411303424.0, "1,180,591,620,717,411,303,424.0"},  // 2^70, every digit exact
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {std::numeric_limits<double>::infinity(), "Infinity"},
        {-std::numeric_limits<double>::infinity(), "-Infinity"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatN1(c.value), c.expected) << "value " << c.value;
}

TEST(NumberFormatTest, FormatN1OfTheLargestDoubleHasAllItsDigits) {
    std::string s = FormatN1(std::numeric_limits<double>::max());
    EXPECT_EQ(s.substr(0, 8), "179,769,");
    EXPECT_EQ(s.size(), 309 + 102 + 2);  // 309 digits, 102 commas, ".0"
    EXPECT_EQ(s.substr(s.size() - 2), ".0");
}

TEST(NumberFormatTest, FormatIntGroupsThousands) {
    struct Case {
        long long value;
        const char* expected;
    };
    const Case cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {-1234567, "-1,234,567"},
        {100000, "100,000"},
        {LLONG_MIN, "-9,223,372,036,854,775,808"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatInt(c.value), c.expected) << "value " << c.value;
}

}  // namespace
}  // namespace hd
