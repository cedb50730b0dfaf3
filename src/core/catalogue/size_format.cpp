/*
 * Turns byte counts into text by dividing by a power of 1024 and laying the quotient out with
 * formatNumber, which rounds on decimal digits rather than on the binary double. FormatSize picks
 * its unit by fixed thresholds and ends with its own lower-case "bytes". FormatBytes and
 * FormatBytesOneDecimal share bytesUnit and kSizeUnits and differ only in the decimals they ask
 * for.
 */
#include "core/catalogue/size_format.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace quenvo {

namespace {

// Indexed by the power of 1024: unit 1 is KB, unit 2 is MB.
constexpr std::array<const char*, 9> kSizeUnits = {"Bytes", "KB", "MB", "GB", "TB",
                                                   "PB",    "EB", "ZB", "YB"};
constexpr int kDecimals = 2;

// Lays a number out as the masks "#.##" (minIntegerDigits 0) and "###0.##" (1) do:
// rounded half away from zero to `decimals` decimals on its 15 significant digits, trailing
// zero decimals beyond `minDecimals` and a then bare separator dropped.
std::string formatNumber(double value, int minIntegerDigits, char separator,
                         int decimals = kDecimals, int minDecimals = 0) {
    // 15 significant digits, as a double carries, so that 1.005 rounds like the
    // decimal number it stands for.
    std::array<char, 40> buffer{};
    // E.g. 1.005 prints as "1.00500000000000e+00", giving the digits "100500000000000" and
    // exponent 0.
    std::snprintf(buffer.data(), buffer.size(), "%.14e", std::fabs(value));
    std::string digits;
    const char* p = buffer.data();
    for (; *p != 'e'; ++p) {
        if (*p != '.') {
            digits += *p;
        }
    }
    int exponent = std::atoi(p + 1);
    // The number is 0.<digits> times 10 to the power exponent + 1.
    int pointAt = exponent + 1;
    // How many digits survive. For 1.005 at two decimals, pointAt is 1 and keep is 3; the '5' at
    // index 3 rounds "100" up to "101", giving 1.01. A negative keep means even the first digit
    // lies below the last decimal, so nothing survives.
    const int keep = pointAt + decimals;
    if (keep < 0) {
        digits.clear();
    } else if (static_cast<std::size_t>(keep) < digits.size()) {
        const bool roundUp = digits[static_cast<std::size_t>(keep)] >= '5';
        digits.resize(static_cast<std::size_t>(keep));
        if (roundUp) {
            int i = keep - 1;
            for (; i >= 0; --i) {
                char& d = digits[static_cast<std::size_t>(i)];
                if (d == '9') {
                    d = '0';
                } else {
                    ++d;
                    break;
                }
            }
            // The carry ran past every kept digit: for 999.996, "99999" becomes "00000", the
            // leading 1 makes it "100000" and the point moves one place right, giving 1000.
            if (i < 0) {
                digits.insert(digits.begin(), '1');
                ++pointAt;
            }
        }
    }
    std::string integerPart;
    std::string decimalPart;
    if (pointAt <= 0) {
        decimalPart = std::string(static_cast<std::size_t>(-pointAt), '0') + digits;
    } else {
        integerPart = digits.substr(0, std::min(digits.size(), static_cast<std::size_t>(pointAt)));
        // Pads with zeros when the integer part is longer than the 15 kept digits.
        integerPart.resize(static_cast<std::size_t>(pointAt), '0');
        if (digits.size() > static_cast<std::size_t>(pointAt)) {
            decimalPart = digits.substr(static_cast<std::size_t>(pointAt));
        }
    }
    // Leading zeros are dropped, so a value below 1 has an empty integer part and minIntegerDigits
    // alone decides between ".5" and "0.5". Zero itself becomes empty text.
    const auto firstNonZero = integerPart.find_first_not_of('0');
    integerPart =
        firstNonZero == std::string::npos ? std::string() : integerPart.substr(firstNonZero);
    while (!decimalPart.empty() && decimalPart.back() == '0') {
        decimalPart.pop_back();
    }
    if (decimalPart.size() < static_cast<std::size_t>(minDecimals)) {
        decimalPart.append(static_cast<std::size_t>(minDecimals) - decimalPart.size(), '0');
    }
    std::string text;
    // With the default minDecimals, the sign appears only when a digit is left after rounding and
    // trimming, so -0.001 at two decimals does not print a bare '-'.
    if (value < 0 && (!integerPart.empty() || !decimalPart.empty())) {
        text.push_back('-');
    }
    if (integerPart.size() < static_cast<std::size_t>(minIntegerDigits)) {
        integerPart.insert(0, static_cast<std::size_t>(minIntegerDigits) - integerPart.size(), '0');
    }
    text += integerPart;
    if (!decimalPart.empty()) {
        text += separator;
        text += decimalPart;
    }
    return text;
}

} // namespace

std::string FormatSize(std::int64_t bytes, char decimalSeparator) {
    constexpr double kKB = 1024.0;
    constexpr double kMB = kKB * 1024.0;
    constexpr double kGB = kMB * 1024.0;
    constexpr double kTB = kGB * 1024.0;
    const auto value = static_cast<double>(bytes);
    // The comparisons are strict. Exactly 1024 bytes stays "1024 bytes", 1025 gives "1 KB", and
    // 1536 gives "1.5 KB" when '.' is the separator.
    if (value > kTB) {
        return formatNumber(value / kTB, 0, decimalSeparator) + " TB";
    }
    if (value > kGB) {
        return formatNumber(value / kGB, 0, decimalSeparator) + " GB";
    }
    if (value > kMB) {
        return formatNumber(value / kMB, 0, decimalSeparator) + " MB";
    }
    if (value > kKB) {
        return formatNumber(value / kKB, 0, decimalSeparator) + " KB";
    }
    return formatNumber(value, 0, decimalSeparator) + " bytes";
}

namespace {

// The largest unit of kSizeUnits that `value` exceeds.
std::size_t bytesUnit(double value) {
    std::size_t unit = 0;
    // Exactly 1024 stays at unit 0, and so does a zero or negative value. An int64 stays below
    // 1024^7, so ZB and YB are never reached from these callers.
    while (unit + 1 < kSizeUnits.size() &&
           std::pow(1024.0, static_cast<double>(unit + 1)) < value) {
        ++unit;
    }
    return unit;
}

} // namespace

std::string FormatBytes(std::int64_t bytes, char decimalSeparator) {
    const auto value = static_cast<double>(bytes);
    const std::size_t unit = bytesUnit(value);
    // At least one integer digit is shown, so 0 gives "0 Bytes".
    return formatNumber(value / std::pow(1024.0, static_cast<double>(unit)), 1, decimalSeparator) +
           " " + kSizeUnits[unit];
}

std::string FormatBytesOneDecimal(std::int64_t bytes, char decimalSeparator) {
    const auto value = static_cast<double>(bytes);
    const std::size_t unit = bytesUnit(value);
    // The same count serves as minimum and maximum, so 2048 gives "2.0 KB", while plain bytes keep
    // no decimals: "512 Bytes".
    const int decimals = unit == 0 ? 0 : 1;
    return formatNumber(value / std::pow(1024.0, static_cast<double>(unit)), 1, decimalSeparator,
                        decimals, decimals) +
           " " + kSizeUnits[unit];
}

} // namespace quenvo
