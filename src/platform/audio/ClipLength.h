// Reads the playing time of a sound file from its headers, without decoding it.
#pragma once

#include <filesystem>
#include <optional>

namespace hd {

// Seconds of a WAV or Ogg Vorbis file; nullopt when the headers cannot be read.
std::optional<float> ReadClipLength(const std::filesystem::path& file);

}  // namespace hd
