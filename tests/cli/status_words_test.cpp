/*
 * Checks that StatusWord turns each job status, with an optional percent, into the word the window
 * shows, by running one table of cases through a single loop.
 */
#include "cli/status_words.h"

#include <gtest/gtest.h>

namespace quenvo::cli {
namespace {

// The console says what the window shows: the same word for every status.
TEST(StatusWordsTest, EachStatusHasTheWindowsWord) {
    // Only Downloading gets a percent, which is written as given, so 200 stays "descargando 200%";
    // without one, no figure is appended, and New gives an empty word.
    const struct {
        JobStatus status;
        std::optional<std::int64_t> percent;
        const char* word;
    } cases[] = {
        {JobStatus::New, std::nullopt, ""},
        {JobStatus::Downloading, std::nullopt, "descargando"},
        {JobStatus::Downloading, 0, "descargando 0%"},
        {JobStatus::Downloading, 38, "descargando 38%"},
        {JobStatus::Downloading, 200, "descargando 200%"},
        {JobStatus::Cancelled, std::nullopt, "cancelado"},
        {JobStatus::Downloaded, std::nullopt, "descargada completa"},
        {JobStatus::Installing, std::nullopt, "instalando"},
        {JobStatus::Succeeded, std::nullopt, "Exito"},
        {JobStatus::Failed, std::nullopt, "ERROR"},
    };
    for (const auto& c : cases) {
        // Streaming c.word names the failing row in the message.
        EXPECT_EQ(StatusWord(c.status, c.percent), c.word) << c.word;
    }
}

} // namespace
} // namespace quenvo::cli
