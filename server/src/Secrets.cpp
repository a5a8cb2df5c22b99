/*
 * Makes bearer tokens and short linking codes from kernel randomness, and hashes text with
 * OpenSSL's SHA-256 so that a secret can be looked up by its digest.
 */
#include "Secrets.h"

#include <openssl/evp.h>
#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <stdexcept>

namespace hd::server {
namespace {

void FillRandom(uint8_t* out, size_t size) {
    size_t filled = 0;
    while (filled < size) {
        // getrandom may return fewer bytes than asked for, or be interrupted by a signal, so the
        // loop continues from what is already filled.
        ssize_t got = getrandom(out + filled, size - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("getrandom failed");
        }
        filled += static_cast<size_t>(got);
    }
}

}  // namespace

std::string Secrets::NewToken() {
    static constexpr char Hex[] = "0123456789abcdef";
    std::array<uint8_t, TokenBytes> bytes{};
    FillRandom(bytes.data(), bytes.size());
    std::string token;
    token.reserve(TokenBytes * 2);
    for (uint8_t b : bytes) {
        // High half first: byte 0x3f becomes "3f", and 32 bytes become 64 characters.
        token += Hex[b >> 4];
        token += Hex[b & 0xf];
    }
    return token;
}

std::string Secrets::NewLinkCode() {
    std::string code;
    while (code.size() < LinkCodeDigits) {
        uint8_t b = 0;
        FillRandom(&b, 1);
        // 250 is the largest multiple of ten under 256: the bytes above it would favour the low digits.
        constexpr uint8_t Unbiased = 250;
        // Each digit comes from exactly 25 of the 250 accepted bytes: 247 gives '7', while 253 is
        // dropped and another byte drawn.
        if (b < Unbiased) code += static_cast<char>('0' + b % 10);
    }
    return code;
}

std::string Secrets::Sha256(const std::string& text) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    if (EVP_Digest(text.data(), text.size(), digest.data(), &size, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 failed");
    }
    // The result is raw bytes and may contain zeros, so it must be handled by length and not as a
    // C string.
    return std::string(reinterpret_cast<const char*>(digest.data()), size);
}

}  // namespace hd::server
