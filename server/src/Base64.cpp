/*
 * Converts bytes to base64 text and back through a 24-bit group: three bytes become four 6-bit
 * characters, and the reverse. Decoding looks characters up in a table derived from the encoder's
 * alphabet, so the two directions cannot disagree. Refused text gives nothing, not the part
 * decoded so far.
 */
#include "Base64.h"

#include <array>
#include <cstdint>

namespace hd::server {
namespace {

constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int Invalid = -1;
constexpr int GroupChars = 4;
constexpr int GroupBytes = 3;
constexpr int BitsPerChar = 6;
constexpr uint32_t SixBits = 0x3f;
constexpr uint32_t ByteMask = 0xff;

std::array<int, 256> DecodeTable() {
    std::array<int, 256> table{};
    table.fill(Invalid);
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(Alphabet[i])] = i;
    return table;
}

}  // namespace

std::string Base64::Encode(const std::string& bytes) {
    std::string out;
    out.reserve((bytes.size() + GroupBytes - 1) / GroupBytes * GroupChars);
    for (size_t i = 0; i < bytes.size(); i += GroupBytes) {
        size_t n = std::min<size_t>(GroupBytes, bytes.size() - i);
        uint32_t group = 0;
        for (size_t k = 0; k < GroupBytes; ++k) {
            group = (group << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        }
        for (size_t k = 0; k < GroupChars; ++k) {
            // With n input bytes in the group, n + 1 characters carry data and the rest are
            // padding: the single byte 0x4D gives TQ==.
            out += k <= n ? Alphabet[(group >> (BitsPerChar * (GroupChars - 1 - k))) & SixBits] : '=';
        }
    }
    return out;
}

std::optional<std::string> Base64::Decode(const std::string& text) {
    static const std::array<int, 256> table = DecodeTable();
    if (text.size() % GroupChars != 0) return std::nullopt;
    std::string out;
    out.reserve(text.size() / GroupChars * GroupBytes);
    for (size_t i = 0; i < text.size(); i += GroupChars) {
        bool last = i + GroupChars == text.size();
        size_t padding = 0;
        uint32_t group = 0;
        for (size_t k = 0; k < GroupChars; ++k) {
            char c = text[i + k];
            // Padding counts only as the third or fourth character of the last group; elsewhere
            // '=' reaches the table, where it is Invalid.
            if (c == '=' && last && k >= 2) {
                ++padding;
                group <<= BitsPerChar;
                continue;
            }
            int value = table[static_cast<unsigned char>(c)];
            // Data after padding is refused, as in TQ=A.
            if (value == Invalid || padding > 0) return std::nullopt;
            group = (group << BitsPerChar) | static_cast<uint32_t>(value);
        }
        // TWE= has padding 1 and gives two bytes, 0x4D and 0x61.
        for (size_t k = 0; k < GroupBytes - padding; ++k) {
            out += static_cast<char>((group >> (8 * (GroupBytes - 1 - k))) & ByteMask);
        }
    }
    return out;
}

}  // namespace hd::server
