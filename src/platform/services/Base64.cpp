/*
 * Converts bytes to padded base64 text and back, packing three bytes or four characters at a time
 * into the low 24 bits of one integer. The encoder indexes the alphabet directly, while the
 * decoder uses its inverse, a table built at compile time. Decoding is all or nothing: one
 * misplaced character gives nullopt, and empty text gives an empty vector.
 */
#include "platform/services/Base64.h"

#include <algorithm>
#include <array>

namespace hd {
namespace {

constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int GroupBytes = 3;
constexpr int GroupChars = 4;
constexpr int BitsPerChar = 6;
constexpr uint32_t CharMask = 0x3f;
constexpr int NotInAlphabet = -1;

constexpr std::array<int, 256> ReverseAlphabet() {
    std::array<int, 256> values{};
    values.fill(NotInAlphabet);
    // The cast keeps characters above 127 from indexing with a negative number where char is
    // signed.
    for (int i = 0; i < 64; ++i) values[static_cast<unsigned char>(Alphabet[i])] = i;
    return values;
}

}  // namespace

std::string EncodeBase64(const std::vector<uint8_t>& bytes) {
    std::string text;
    text.reserve((bytes.size() + GroupBytes - 1) / GroupBytes * GroupChars);
    for (std::size_t i = 0; i < bytes.size(); i += GroupBytes) {
        std::size_t present = std::min<std::size_t>(GroupBytes, bytes.size() - i);
        uint32_t group = 0;
        for (std::size_t k = 0; k < GroupBytes; ++k) group = group << 8 | (k < present ? bytes[i + k] : 0u);
        for (std::size_t k = 0; k < GroupChars; ++k) {
            // A group of n bytes fills n + 1 characters: the single byte 0x4D gives 'T' and 'Q',
            // then two pads, "TQ==".
            bool padding = k > present;
            text += padding ? '=' : Alphabet[group >> (BitsPerChar * (GroupChars - 1 - k)) & CharMask];
        }
    }
    return text;
}

std::optional<std::vector<uint8_t>> DecodeBase64(const std::string& text) {
    static constexpr std::array<int, 256> reverse = ReverseAlphabet();
    if (text.size() % GroupChars != 0) return std::nullopt;
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() / GroupChars * GroupBytes);
    for (std::size_t i = 0; i < text.size(); i += GroupChars) {
        bool last = i + GroupChars == text.size();
        std::size_t padding = 0;
        uint32_t group = 0;
        for (std::size_t k = 0; k < GroupChars; ++k) {
            char c = text[i + k];
            // Padding only ends the text, and only in its last two places.
            if (c == '=' && last && k >= GroupChars - 2) {
                ++padding;
                group <<= BitsPerChar;
                continue;
            }
            int value = reverse[static_cast<unsigned char>(c)];
            // A letter after '=' fails as well, so "TQ=A" is refused.
            if (value == NotInAlphabet || padding > 0) return std::nullopt;
            group = group << BitsPerChar | static_cast<uint32_t>(value);
        }
        // Each '=' takes one byte off: "TQ==" has two, so only group >> 16 is kept, which is 0x4D
        // again.
        for (std::size_t k = 0; k < GroupBytes - padding; ++k) {
            bytes.push_back(static_cast<uint8_t>(group >> (8 * (GroupBytes - 1 - k))));
        }
    }
    return bytes;
}

}  // namespace hd
