// Fuzzes the profile file reader: no crash on any input, and whatever it accepts is written
// and read back to the very same bytes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "profile/PlayerSaveFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    auto save = hd::ReadPlayerSaveFile(std::span(data, size));
    if (!save) return 0;
    std::vector<uint8_t> once = hd::WritePlayerSaveFile(*save);
    auto again = hd::ReadPlayerSaveFile(once);
    if (!again || hd::WritePlayerSaveFile(*again) != once) __builtin_trap();
    return 0;
}
