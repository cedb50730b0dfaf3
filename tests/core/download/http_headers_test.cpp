#include "core/download/http_headers.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace quenvo {
namespace {

TEST(HttpHeadersTest, ContentRangeGivesTheFirstByte) {
    const struct {
        const char* value;
        std::optional<std::int64_t> start;
    } cases[] = {
        {"bytes 100-199/300", 100},
        {"bytes 0-0/1", 0},
        {"bytes 2147483648-4294967295/4294967296", 2147483648LL},
        {"bytes 100-199/*", 100},
        {"bytes */300", std::nullopt},
        {"bytes 100", std::nullopt},
        {"bytes -5-9/10", std::nullopt},
        {"bytes +5-9/10", std::nullopt},
        {"bytes  5-9/10", std::nullopt},
        {"items 100-199/300", std::nullopt},
        {"bytes 99999999999999999999-1/2", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ContentRangeStart(c.value), c.start) << c.value;
    }
}

TEST(HttpHeadersTest, HeaderNamesMatchInAnyLetterCaseAndValuesAreTrimmed) {
    EXPECT_EQ(HeaderValue("content-RANGE:  bytes 1-2/3 \r\n", "Content-Range"), "bytes 1-2/3");
    EXPECT_EQ(HeaderValue(" Retry-After :7\r\n", "Retry-After"), "7");
    EXPECT_EQ(HeaderValue("Retry-After-Ms: 7\r\n", "Retry-After"), std::nullopt);
    EXPECT_EQ(HeaderValue("HTTP/1.1 206 Partial Content\r\n", "Content-Range"), std::nullopt);
}

} // namespace
} // namespace quenvo
