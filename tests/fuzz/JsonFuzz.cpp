// Fuzzes the profile JSON reader: no crash or escaping exception on any input, and whatever
// it accepts is written as ASCII and read back to the very same text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "profile/PlayerSaveFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    auto save = hd::ReadPlayerSaveJson(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!save) return 0;
    std::string once = hd::WritePlayerSaveJson(*save);
    for (char c : once) {
        if (static_cast<unsigned char>(c) >= 0x80) __builtin_trap();
    }
    auto again = hd::ReadPlayerSaveJson(once);
    if (!again || *again != *save || hd::WritePlayerSaveJson(*again) != once) __builtin_trap();
    return 0;
}
