// Record streams spelled out byte by byte in tests, independent of the codec's own writer.
#pragma once

#include <cassert>
#include <cstdint>
#include <string_view>
#include <vector>

namespace hd::test {

struct RecordBytes {
    std::vector<uint8_t> Data;

    RecordBytes& U8(uint8_t v) {
        Data.push_back(v);
        return *this;
    }
    RecordBytes& U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) Data.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    RecordBytes& I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
    // Short strings only: their length prefix is the single byte of the length.
    RecordBytes& Str(std::string_view s) {
        assert(s.size() < 0x80);
        U8(static_cast<uint8_t>(s.size()));
        Data.insert(Data.end(), s.begin(), s.end());
        return *this;
    }
};

}  // namespace hd::test
