// Standard base64 with padding, as saved-game data travels in the services' JSON.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hd {

std::string EncodeBase64(const std::vector<uint8_t>& bytes);
// Nullopt for text that is not padded standard base64.
std::optional<std::vector<uint8_t>> DecodeBase64(const std::string& text);

}  // namespace hd
