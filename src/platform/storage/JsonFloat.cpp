// Float text via std::to_chars, checked through the double that a JSON writer will print.
#include "platform/storage/JsonFloat.h"

#include <charconv>
#include <cstdlib>

namespace hd {

std::string ShortestFloatText(float f) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, f);
    return std::string(buffer, result.ptr);
}

double JsonFloat(float f) {
    std::string text = ShortestFloatText(f);
    double d = std::strtod(text.c_str(), nullptr);
    // Double rounding can in rare cases land on the neighbouring float; the exact value never does.
    return static_cast<float>(d) == f ? d : static_cast<double>(f);
}

}  // namespace hd
