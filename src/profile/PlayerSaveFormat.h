// The two stored forms of the profile: the binary file and a JSON text.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "profile/PlayerSave.h"

namespace hd {

// The profile file, byte for byte the same for the same record.
std::vector<uint8_t> WritePlayerSaveFile(const PlayerSave& save);
// Any well-formed stream holding one "PlayerSave" object with all of its members; values come
// back as stored, unchecked, arrays with their stored lengths (a null array keeps the default).
std::optional<PlayerSave> ReadPlayerSaveFile(std::span<const uint8_t> bytes, std::string* error = nullptr);

// Compact ASCII JSON, keys in member order.
std::string WritePlayerSaveJson(const PlayerSave& save);
// Lenient: any key order, unknown keys ignored, missing keys left at their defaults.
std::optional<PlayerSave> ReadPlayerSaveJson(std::string_view text, std::string* error = nullptr);

}  // namespace hd
