// Tokens and linking codes: drawn from the kernel's CSPRNG; only their hashes are stored.
#pragma once

#include <string>

namespace hd::server {

class Secrets {
public:
    static constexpr int TokenBytes = 32;
    static constexpr int LinkCodeDigits = 6;

    // Hex text of TokenBytes random bytes. Throws when the kernel gives none.
    static std::string NewToken();
    // LinkCodeDigits decimal digits, uniformly drawn.
    static std::string NewLinkCode();
    // The raw 32-byte SHA-256 of the text.
    static std::string Sha256(const std::string& text);
};

}  // namespace hd::server
