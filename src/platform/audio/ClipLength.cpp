// WAV: the data chunk's size over the format's byte rate. Ogg Vorbis: the last page's
// granule position (samples per channel) over the sample rate of the identification header.
#include "platform/audio/ClipLength.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace hd {
namespace {

uint32_t Le32(const char* p) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(p[i]);
    return v;
}

uint64_t Le64(const char* p) { return static_cast<uint64_t>(Le32(p + 4)) << 32 | Le32(p); }

bool Read(std::ifstream& in, char* to, std::size_t n) {
    return static_cast<bool>(in.read(to, static_cast<std::streamsize>(n)));
}

std::optional<float> WavLength(std::ifstream& in, std::uintmax_t fileSize) {
    char header[12];
    if (!Read(in, header, 12) || std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0) {
        return std::nullopt;
    }
    uint32_t byteRate = 0;
    char chunk[8];
    while (Read(in, chunk, 8)) {
        uint32_t size = Le32(chunk + 4);
        if (std::memcmp(chunk, "data", 4) == 0) {
            if (byteRate == 0) return std::nullopt;
            // Streamed files may carry a placeholder size: the file itself is the limit.
            auto left = fileSize - static_cast<std::uintmax_t>(in.tellg());
            return static_cast<float>(static_cast<double>(std::min<std::uintmax_t>(size, left)) / byteRate);
        }
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            char format[16];
            if (size < 16 || !Read(in, format, 16)) return std::nullopt;
            byteRate = Le32(format + 8);
            size -= 16;
        }
        in.seekg(size + (size & 1), std::ios::cur);  // chunks are padded to even sizes
    }
    return std::nullopt;
}

constexpr std::size_t OggPageHeader = 27;

std::optional<float> OggLength(std::ifstream& in, std::uintmax_t fileSize) {
    // First page: one segment table, then the identification packet "\x01vorbis".
    std::vector<char> head(std::min<std::uintmax_t>(fileSize, 4096));
    if (!Read(in, head.data(), head.size()) || head.size() < OggPageHeader) return std::nullopt;
    std::size_t packet = OggPageHeader + static_cast<unsigned char>(head[26]);
    if (packet + 16 > head.size() || std::memcmp(head.data() + packet, "\x01vorbis", 7) != 0) return std::nullopt;
    uint32_t rate = Le32(head.data() + packet + 12);
    if (rate == 0) return std::nullopt;

    // Last page: the final granule position counts every sample of the stream.
    std::size_t tailSize = static_cast<std::size_t>(std::min<std::uintmax_t>(fileSize, 65536));
    std::vector<char> tail(tailSize);
    in.seekg(static_cast<std::streamoff>(fileSize - tailSize));
    if (!Read(in, tail.data(), tailSize)) return std::nullopt;
    for (std::size_t at = tailSize - OggPageHeader + 1; at-- > 0;) {
        if (std::memcmp(tail.data() + at, "OggS", 4) != 0) continue;
        uint64_t granule = Le64(tail.data() + at + 6);
        if (granule == ~uint64_t{0}) continue;  // a page on which no packet ends
        return static_cast<float>(static_cast<double>(granule) / rate);
    }
    return std::nullopt;
}

}  // namespace

std::optional<float> ReadClipLength(const std::filesystem::path& file) {
    std::error_code error;
    std::uintmax_t size = std::filesystem::file_size(file, error);
    std::ifstream in(file, std::ios::binary);
    if (error || !in) return std::nullopt;
    char magic[4] = {};
    if (!Read(in, magic, 4)) return std::nullopt;
    in.seekg(0);
    if (std::memcmp(magic, "RIFF", 4) == 0) return WavLength(in, size);
    if (std::memcmp(magic, "OggS", 4) == 0) return OggLength(in, size);
    return std::nullopt;
}

}  // namespace hd
