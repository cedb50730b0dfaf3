#include "core/catalogue/size_format.h"

#include <cmath>

namespace quenvo {

namespace {

// The mask "#.##": rounded to two decimals, no digit that is not needed.
std::string formatOptionalDigits(double value, char decimalSeparator) {
    const double hundredths = std::round(std::fabs(value) * 100.0);
    const auto whole = static_cast<std::uint64_t>(hundredths / 100.0);
    const auto fraction = static_cast<unsigned>(hundredths - static_cast<double>(whole) * 100.0);
    std::string text;
    if (value < 0 && hundredths > 0) {
        text.push_back('-');
    }
    if (whole != 0) {
        text += std::to_string(whole);
    }
    if (fraction != 0) {
        text.push_back(decimalSeparator);
        text.push_back(static_cast<char>('0' + fraction / 10));
        if (fraction % 10 != 0) {
            text.push_back(static_cast<char>('0' + fraction % 10));
        }
    }
    return text;
}

} // namespace

std::string FormatSize(std::int64_t bytes, char decimalSeparator) {
    constexpr double kKilo = 1024.0;
    constexpr double kMega = kKilo * 1024.0;
    constexpr double kGiga = kMega * 1024.0;
    constexpr double kTera = kGiga * 1024.0;
    const auto v = static_cast<double>(bytes);
    if (v > kTera) {
        return formatOptionalDigits(v / kTera, decimalSeparator) + " TB";
    }
    if (v > kGiga) {
        return formatOptionalDigits(v / kGiga, decimalSeparator) + " GB";
    }
    if (v > kMega) {
        return formatOptionalDigits(v / kMega, decimalSeparator) + " MB";
    }
    if (v > kKilo) {
        return formatOptionalDigits(v / kKilo, decimalSeparator) + " KB";
    }
    return formatOptionalDigits(v, decimalSeparator) + " bytes";
}

} // namespace quenvo
