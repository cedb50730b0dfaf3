// Archives as the zip tool of the host writes them: streamed, with data descriptors, with
// zip64 records.
#include "core/install/archive.h"
#include "support/run_capture.h"
#include "support/sandbox.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace quenvo::install {
namespace {

namespace fs = std::filesystem;

using ExtractZipToolArchiveTest = test::SandboxTest;

// Each pass archives the same two sources with one zip option, and the option is put into both the
// archive and the output names, so the three passes never share a file.
TEST_F(ExtractZipToolArchiveTest, ExtractsArchivesOfTheZipTool) {
    sandbox.write("src/a.txt", "hello");
    sandbox.write("src/d/b.txt", "x");
    const fs::path previous = fs::current_path();
    // Running zip from inside src stores the entries as a.txt and d/b.txt rather than as sandbox
    // paths; the old directory is put back after the loop.
    fs::current_path(sandbox.path("src"));
    for (const char* option : {"-fd", "-fz", "-0"}) {
        const std::string archive = sandbox.path(std::string("tool") + option + ".zip");
        ASSERT_TRUE(test::RunAndCapture({"zip", "-q", "-r", option, archive, "a.txt", "d"}));
        const std::string into = sandbox.path(std::string("out") + option);
        EXPECT_TRUE(ExtractArchive(archive, into)) << option;
        EXPECT_EQ(test::ReadFile(into + "/a.txt"), "hello") << option;
        EXPECT_EQ(test::ReadFile(into + "/d/b.txt"), "x") << option;
    }
    fs::current_path(previous);
}

} // namespace
} // namespace quenvo::install
