// The two stored forms of the profile: the binary file and a JSON text.
#pragma once

#include <cstddef>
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
// back as stored, unchecked, arrays with their stored lengths up to MaxFlagCount (a null array
// keeps the default).
std::optional<PlayerSave> ReadPlayerSaveFile(std::span<const uint8_t> bytes, std::string* error = nullptr);

// The game's own JSON is two levels deep and a few hundred bytes long (about 31 KB with every
// array at MaxFlagCount); a cloud record far larger or deeper is hostile and refused before it
// is parsed, so that neither parse time, memory nor stack depth is up to what a server sends.
constexpr std::size_t MaxJsonBytes = 64 * 1024;
constexpr int MaxJsonDepth = 16;
// Both readers keep at most this many flags of an array and drop the rest: far more than there
// are items, and small enough that whatever was loaded can be saved in either form and read back.
constexpr std::size_t MaxFlagCount = 1024;

// Compact ASCII JSON, keys in member order.
std::string WritePlayerSaveJson(const PlayerSave& save);
// Lenient: any key order, unknown keys ignored (the last of a repeated key counts), missing keys
// left at their defaults. Keys are found in logarithmic time, so many of them cost little.
std::optional<PlayerSave> ReadPlayerSaveJson(std::string_view text, std::string* error = nullptr);

}  // namespace hd
