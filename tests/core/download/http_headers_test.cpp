/*
 * Checks the three header helpers. ParseContentRange turns a Content-Range value into first, last
 * and optional total length. ParseContentLength accepts only plain digits within 63 bits.
 * HeaderValue finds a header by its exact name in any letter case and trims its value. Any value
 * that is malformed, out of range or of another unit gives std::nullopt.
 */
#include "core/download/http_headers.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace quenvo {
namespace {

TEST(HttpHeadersTest, ContentRangeGivesItsBytesOrNothing) {
    // An empty optional serves two roles in the table: in `first` it means the value must be
    // rejected, and in `length` it means a "*" total.
    const std::optional<std::int64_t> unknown;
    const struct {
        const char* value;
        std::optional<std::int64_t> first;
        std::int64_t last;
        std::optional<std::int64_t> length;
    } cases[] = {
        {"bytes 100-199/300", 100, 199, 300},
        {"bytes 0-0/1", 0, 0, 1},
        {"bytes 2147483648-4294967295/4294967296", 2147483648LL, 4294967295LL, 4294967296LL},
        {"bytes 100-199/*", 100, 199, unknown},
        {"bytes 9223372036854775806-9223372036854775806/9223372036854775807", 9223372036854775806LL,
         9223372036854775806LL, 9223372036854775807LL},
        {"bytes */300", unknown, 0, unknown},
        {"bytes 100", unknown, 0, unknown},
        {"bytes 100-199", unknown, 0, unknown},
        {"bytes 100-/300", unknown, 0, unknown},
        {"bytes 199-100/300", unknown, 0, unknown},
        {"bytes 100-300/300", 100, 299, 300},
        {"bytes 300-300/300", unknown, 0, unknown},
        {"bytes 100-199/300x", unknown, 0, unknown},
        {"bytes -5-9/10", unknown, 0, unknown},
        {"bytes +5-9/10", unknown, 0, unknown},
        {"bytes  5-9/10", unknown, 0, unknown},
        {"items 100-199/300", unknown, 0, unknown},
        {"bytes 99999999999999999999-1/2", unknown, 0, unknown},
        {"bytes 9223372036854775808-9223372036854775809/9223372036854775810", unknown, 0, unknown},
        {"", unknown, 0, unknown},
    };
    // Rows with no `first` expect rejection, so their `last` of 0 is filler and is never compared.
    // "bytes 100-300/300" shows that a last byte past the total is clamped to length minus one
    // (299). "bytes 300-300/300" is refused because the first byte must lie below the total.
    for (const auto& c : cases) {
        const std::optional<ContentRange> range = ParseContentRange(c.value);
        // ASSERT rather than EXPECT, because the checks below dereference `c.first` only when a
        // range was both expected and produced.
        ASSERT_EQ(range.has_value(), c.first.has_value()) << c.value;
        if (range) {
            EXPECT_EQ(range->First, *c.first) << c.value;
            EXPECT_EQ(range->Last, c.last) << c.value;
            EXPECT_EQ(range->Length, c.length) << c.value;
        }
    }
}

TEST(HttpHeadersTest, ContentLengthIsDigitsWithin63Bits) {
    EXPECT_EQ(ParseContentLength("0"), 0);
    // 9223372036854775807 is the largest int64 value and is accepted; one more overflows and must
    // be refused, not wrapped.
    EXPECT_EQ(ParseContentLength("9223372036854775807"), 9223372036854775807LL);
    // Signs, trailing spaces, suffixes and hex prefixes are all refused: only a bare run of
    // decimal digits counts.
    for (const char* bad : {"", "-1", "+1", "1 ", "1x", "9223372036854775808", "0x10"}) {
        EXPECT_EQ(ParseContentLength(bad), std::nullopt) << bad;
    }
}

TEST(HttpHeadersTest, HeaderNamesMatchInAnyLetterCaseAndValuesAreTrimmed) {
    EXPECT_EQ(HeaderValue("content-RANGE:  bytes 1-2/3 \r\n", "Content-Range"), "bytes 1-2/3");
    EXPECT_EQ(HeaderValue(" Retry-After :7\r\n", "Retry-After"), "7");
    // The name must match whole, so a header that merely starts with "Retry-After" is not taken
    // for it.
    EXPECT_EQ(HeaderValue("Retry-After-Ms: 7\r\n", "Retry-After"), std::nullopt);
    // A status line has no colon-separated name, so it never matches a header.
    EXPECT_EQ(HeaderValue("HTTP/1.1 206 Partial Content\r\n", "Content-Range"), std::nullopt);
}

} // namespace
} // namespace quenvo
