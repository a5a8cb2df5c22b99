// Rounding works on the exact decimal expansion of the double, so ties such as 2.25 round
// away from zero instead of to even, and 0.15 (really 0.1499...) rounds down.
#include "platform/ui/NumberFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace hd {
namespace {

std::string Grouped(const std::string& digits) {
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// Adds one to a string of decimal digits.
void Increment(std::string& digits) {
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return;
        }
        *it = '0';
    }
    digits.insert(digits.begin(), '1');
}

// The exact decimal expansion of a finite, non-negative double.
std::string ExactDecimal(double v) {
    int exponent = 0;
    std::frexp(v, &exponent);
    // A double's last mantissa bit weighs 2^(exponent - 53), which needs that many fraction digits.
    int fractionDigits = std::max(2, std::min(1074, 53 - exponent));
    std::string buffer(330 + fractionDigits, '\0');
    auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), v, std::chars_format::fixed, fractionDigits);
    buffer.resize(result.ptr - buffer.data());
    return buffer;
}

}  // namespace

std::string FormatN1(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    std::string exact = ExactDecimal(std::fabs(v));
    std::size_t point = exact.find('.');
    // Tenths as one integer string; the hundredths digit alone decides, since ties go up.
    std::string tenths = exact.substr(0, point) + exact[point + 1];
    if (exact[point + 2] >= '5') Increment(tenths);
    std::size_t firstNonZero = tenths.find_first_not_of('0');
    bool negative = std::signbit(v) && firstNonZero != std::string::npos;
    // Strings are built by appending: at -O3, GCC 12 takes the assignment of a literal and
    // the insert of a prefix for overlapping copies (-Wrestrict).
    std::string whole = tenths.size() > 1 ? tenths.substr(0, tenths.size() - 1) : std::string("0");
    std::string text(negative ? "-" : "");
    text += Grouped(whole);
    text += '.';
    text += tenths.back();
    return text;
}

std::string FormatInt(long long v) {
    unsigned long long magnitude =
        v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    std::string text(v < 0 ? "-" : "");
    text += Grouped(std::to_string(magnitude));
    return text;
}

}  // namespace hd
