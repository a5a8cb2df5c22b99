// Saved-game bytes travel inside JSON as standard base64 (with padding).
#pragma once

#include <optional>
#include <string>

namespace hd::server {

class Base64 {
public:
    static std::string Encode(const std::string& bytes);
    // Nothing for text that is not canonical base64.
    static std::optional<std::string> Decode(const std::string& text);
};

}  // namespace hd::server
