/*
 * Checks ForceCopyFile in a sandbox. It must make the missing folders above the destination, write
 * over a read-only file, and put a real file where a symbolic link stood without touching the
 * link's target. It must return false in each failing case.
 */
#include "platform/files.h"
#include "support/sandbox.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace quenvo::platform {
namespace {

namespace fs = std::filesystem;

using ForceCopyFileTest = test::SandboxTest;

TEST_F(ForceCopyFileTest, CreatesTheFoldersAndCopies) {
    const std::string source = sandbox.write("dl/Tool.exe", "program");
    // Neither p nor p/Tool/sub exists beforehand, so the whole chain of folders must be made; the
    // source is read again afterwards to show it was copied, not moved.
    ASSERT_TRUE(ForceCopyFile(source, sandbox.path("p/Tool/sub/Tool.exe")));
    EXPECT_EQ(sandbox.read("p/Tool/sub/Tool.exe"), "program");
    EXPECT_EQ(sandbox.read("dl/Tool.exe"), "program");
}

TEST_F(ForceCopyFileTest, ReplacesAReadOnlyFile) {
    const std::string source = sandbox.write("dl/Tool.exe", "new");
    const std::string target = sandbox.write("p/Tool/Tool.exe", "old, longer content");
    // The write bits are removed, and the old content is longer, so reading exactly "new" shows
    // the file was replaced rather than partly overwritten.
    fs::permissions(target, fs::perms::owner_read | fs::perms::group_read);
    ASSERT_TRUE(ForceCopyFile(source, target));
    EXPECT_EQ(test::ReadFile(target), "new");
}

TEST_F(ForceCopyFileTest, ReplacesALinkWithoutFollowingIt) {
    const std::string source = sandbox.write("dl/Tool.exe", "new");
    const std::string elsewhere = sandbox.write("elsewhere.txt", "keep");
    fs::create_directories(sandbox.path("p"));
    fs::create_symlink(elsewhere, sandbox.path("p/Tool.exe"));
    ASSERT_TRUE(ForceCopyFile(source, sandbox.path("p/Tool.exe")));
    EXPECT_FALSE(fs::is_symlink(sandbox.path("p/Tool.exe")));
    EXPECT_EQ(sandbox.read("p/Tool.exe"), "new");
    EXPECT_EQ(test::ReadFile(elsewhere), "keep");
}

TEST_F(ForceCopyFileTest, Failures) {
    const std::string source = sandbox.write("dl/Tool.exe", "program");
    sandbox.write("p/Tool/inner", "");
    struct Case {
        std::string source, target, why;
    };
    // Each case is one the copy cannot complete: a missing source, a folder as source, a
    // destination that is a folder holding a file, and a path whose parent is a file.
    const Case cases[] = {
        {sandbox.path("dl/gone.exe"), sandbox.path("p/New/gone.exe"), "missing source"},
        {sandbox.path("dl"), sandbox.path("p/New/dl"), "source is a folder"},
        {source, sandbox.path("p/Tool"), "destination is a folder with files"},
        {source, sandbox.path("p/Tool/inner/Tool.exe"), "a file in the folder path"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(ForceCopyFile(c.source, c.target)) << c.why;
    }
    // A failed copy from a missing source leaves no file behind at its destination.
    EXPECT_FALSE(fs::exists(sandbox.path("p/New/gone.exe")));
}

} // namespace
} // namespace quenvo::platform
