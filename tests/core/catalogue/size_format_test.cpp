/*
 * Checks the three size formatters against tables of byte counts, each read with ',' and with '.'
 * as the decimal separator. The tables show shared rules: a value moves to the next unit of 1024
 * only when it is above 1024 of the current one, negatives stay in bytes, and trailing zeros are
 * dropped except by FormatBytesOneDecimal.
 */
#include "core/catalogue/size_format.h"
#include "support/byte_units.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quenvo {
namespace {

using test::GB;
using test::KB;
using test::MB;
using test::TB;

// One byte count and the text expected for each separator; in every case the two strings differ
// only in the separator.
struct SizeCase {
    std::int64_t Bytes;
    std::string Comma; // with ',' as the separator
    std::string Point; // with '.'
};

// Exactly 1024 of a unit stays in it and 1025 moves up; two decimals at most, so 1030/1024 =
// 1.0058 shows as 1.01, and 2147000000 is 1.9995 GB, which rounds to 2.
TEST(FormatSizeTest, StepsOf1024WithTheLocaleSeparator) {
    const std::vector<SizeCase> cases = {
        {0, " bytes", " bytes"},
        {1, "1 bytes", "1 bytes"},
        {1000, "1000 bytes", "1000 bytes"},
        {1024, "1024 bytes", "1024 bytes"},
        {1025, "1 KB", "1 KB"},
        {1536, "1,5 KB", "1.5 KB"},
        {1030, "1,01 KB", "1.01 KB"},
        {MB, "1024 KB", "1024 KB"},
        {MB + 1, "1 MB", "1 MB"},
        {50 * MB, "50 MB", "50 MB"},
        {MB * 3 / 2 + 1, "1,5 MB", "1.5 MB"},
        {GB, "1024 MB", "1024 MB"},
        {3 * GB + 512 * MB, "3,5 GB", "3.5 GB"},
        {TB, "1024 GB", "1024 GB"},
        {5 * TB / 4 + 1, "1,25 TB", "1.25 TB"},
        {2048 * TB, "2048 TB", "2048 TB"},
        {2147483647, "2 GB", "2 GB"},
        {2147000000, "2 GB", "2 GB"},
        {2140000000, "1,99 GB", "1.99 GB"},
        {-5, "-5 bytes", "-5 bytes"},
    };
    for (const SizeCase& c : cases) {
        EXPECT_EQ(FormatSize(c.Bytes, ','), c.Comma) << c.Bytes;
        EXPECT_EQ(FormatSize(c.Bytes, '.'), c.Point) << c.Bytes;
    }
}

// The unit word is "Bytes", zero shows as "0", and the units go past TB: INT64_MAX is just under 8
// EB and rounds to 8.
TEST(FormatBytesTest, UnitsUpToExabytesWithOneIntegerDigit) {
    const std::vector<SizeCase> cases = {
        {0, "0 Bytes", "0 Bytes"},
        {1, "1 Bytes", "1 Bytes"},
        {1024, "1024 Bytes", "1024 Bytes"},
        {1025, "1 KB", "1 KB"},
        {1536, "1,5 KB", "1.5 KB"},
        {MB, "1024 KB", "1024 KB"},
        {75 * MB, "75 MB", "75 MB"},
        {3 * GB + 512 * MB, "3,5 GB", "3.5 GB"},
        {TB + TB / 3, "1,33 TB", "1.33 TB"},
        {1024 * TB, "1024 TB", "1024 TB"},
        {1024 * TB + 1, "1 PB", "1 PB"},
        {INT64_MAX, "8 EB", "8 EB"},
        {-1536, "-1536 Bytes", "-1536 Bytes"},
    };
    for (const SizeCase& c : cases) {
        EXPECT_EQ(FormatBytes(c.Bytes, ','), c.Comma) << c.Bytes;
        EXPECT_EQ(FormatBytes(c.Bytes, '.'), c.Point) << c.Bytes;
    }
}

// The one digit stays even when it is zero, so 45 MB shows as 45,0 MB, and a value just under 2 MB
// rounds to 2,0 MB without moving to the next unit.
TEST(FormatBytesOneDecimalTest, TheUnitsOfFormatBytesWithOneDecimalAlwaysShown) {
    const std::vector<SizeCase> cases = {
        {0, "0 Bytes", "0 Bytes"},
        {900, "900 Bytes", "900 Bytes"},
        {1024, "1024 Bytes", "1024 Bytes"},
        {1025, "1,0 KB", "1.0 KB"},
        {1536, "1,5 KB", "1.5 KB"},
        {1075, "1,0 KB", "1.0 KB"}, // 1.0498
        {1076, "1,1 KB", "1.1 KB"}, // 1.0508
        {MB, "1024,0 KB", "1024.0 KB"},
        {45 * MB, "45,0 MB", "45.0 MB"},
        {12 * MB + 3 * MB / 10, "12,3 MB", "12.3 MB"},
        {MB * 2 - 1, "2,0 MB", "2.0 MB"}, // 1.99999
        {3 * GB + 512 * MB, "3,5 GB", "3.5 GB"},
        {TB + TB / 3, "1,3 TB", "1.3 TB"},
        {INT64_MAX, "8,0 EB", "8.0 EB"},
        {-1536, "-1536 Bytes", "-1536 Bytes"},
    };
    for (const SizeCase& c : cases) {
        EXPECT_EQ(FormatBytesOneDecimal(c.Bytes, ','), c.Comma) << c.Bytes;
        EXPECT_EQ(FormatBytesOneDecimal(c.Bytes, '.'), c.Point) << c.Bytes;
    }
}

TEST(FormatSizeTest, AnExactHalfRoundsAwayFromZero) {
    // 1152 bytes are exactly 1.125 KB.
    EXPECT_EQ(FormatBytes(1152, '.'), "1.13 KB");
    EXPECT_EQ(FormatSize(1152, ','), "1,13 KB");
    // A value that rounds up to a whole number loses its decimals and stays in KB.
    EXPECT_EQ(FormatSize(2047, '.'), "2 KB"); // 1.999 KB
}

} // namespace
} // namespace quenvo
