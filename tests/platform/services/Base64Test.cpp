// Saved-game data as it travels to and from the server: every length round-trips, and text that a
// hostile or broken server could send is refused rather than half read.
#include <gtest/gtest.h>

#include "platform/services/Base64.h"

namespace hd {
namespace {

TEST(Base64Test, EveryByteAndEveryPaddingRoundTripsAndMatchesTheStandardAlphabet) {
    const std::vector<std::pair<std::string, std::string>> known = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"\xff\xfe", "//4="}};
    for (const auto& [plain, encoded] : known) {
        std::vector<uint8_t> bytes(plain.begin(), plain.end());
        EXPECT_EQ(EncodeBase64(bytes), encoded);
        EXPECT_EQ(DecodeBase64(encoded), bytes) << encoded;
    }
    std::vector<uint8_t> all;
    for (int i = 0; i < 256 * 3 + 1; ++i) all.push_back(static_cast<uint8_t>(i * 7));
    EXPECT_EQ(DecodeBase64(EncodeBase64(all)), all);
}

TEST(Base64Test, TextThatIsNotPaddedStandardBase64IsRefused) {
    for (const std::string& bad : std::vector<std::string>{"Zg", "Zg=", "Z===", "Zg==Zg==", "Zm9-", "Zm9_", "Zm 9",
                                                           "=Zm9", "Zm=v", std::string("Zm\0v", 4)}) {
        EXPECT_FALSE(DecodeBase64(bad)) << bad;
    }
}

}  // namespace
}  // namespace hd
