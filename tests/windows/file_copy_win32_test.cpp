// The forced copy on Windows: attributes cleared before the old copy goes, and paths
// beyond MAX_PATH through the long-path prefix.
#include "platform/files.h"
#include "support/sandbox.h"
#include "win_test_support.h"

#include <gtest/gtest.h>
#include <string>

namespace quenvo::platform {
namespace {

using ForceCopyFileWin32Test = test::SandboxTest;

// Reads a file through the "\\?\" prefix, so paths longer than MAX_PATH still open. Returns
// "<missing>" when the file cannot be opened. One ReadFile of at most 256 bytes is enough for the
// short contents these tests write.
std::string readLong(const std::string& path) {
    const std::wstring wide = L"\\\\?\\" + platform::win32::widen(path);
    const HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return "<missing>";
    }
    char buffer[256];
    DWORD read = 0;
    ReadFile(file, buffer, sizeof(buffer), &read, nullptr);
    CloseHandle(file);
    return std::string(buffer, read);
}

TEST_F(ForceCopyFileWin32Test, ReplacesReadOnlyHiddenAndSystemFiles) {
    const std::string source = sandbox.write("dl\\Tool.exe", "new");
    // The first pass sets read-only alone. The second adds hidden and system, which must also be
    // cleared before the old copy can go.
    for (const DWORD attributes :
         {DWORD{FILE_ATTRIBUTE_READONLY},
          DWORD{FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM}}) {
        // The old content is longer than "new", so any leftover tail from writing over the old
        // copy would make the comparison fail.
        const std::string target = sandbox.write("p\\Tool\\Tool.exe", "old, longer");
        ASSERT_TRUE(SetFileAttributesW(platform::win32::widen(target).c_str(), attributes));
        ASSERT_TRUE(ForceCopyFile(source, target)) << attributes;
        EXPECT_EQ(test::ReadFile(target), "new");
    }
}

TEST_F(ForceCopyFileWin32Test, PathsBeyondMaxPath) {
    const std::string source = sandbox.write("dl\\Tool.exe", "program");
    std::string folder = sandbox.path("p");
    // Each segment is named after the length so far, such as "carpeta_larga_57", until the folder
    // is at least 300 characters long.
    while (folder.size() < 300) {
        folder += "\\carpeta_larga_" + std::to_string(folder.size());
    }
    const std::string target = folder + "\\Tool.exe";
    // MAX_PATH is 260. The target must really exceed it, or this test would prove nothing about
    // long paths.
    ASSERT_GT(target.size(), static_cast<std::size_t>(MAX_PATH));
    ASSERT_TRUE(ForceCopyFile(source, target));
    EXPECT_EQ(readLong(target), "program");
    // Again, replacing the copy.
    ASSERT_TRUE(ForceCopyFile(sandbox.write("dl\\Tool2.exe", "second"), target));
    EXPECT_EQ(readLong(target), "second");
}

TEST_F(ForceCopyFileWin32Test, ForwardSlashesAndRelativeParts) {
    const std::string source = sandbox.write("dl\\Tool.exe", "program");
    // The folder "x" never exists; the copy still has to land in p\Tool\Tool.exe, which the next
    // line checks.
    std::string target = sandbox.path("p") + "/x/../Tool/Tool.exe";
    ASSERT_TRUE(ForceCopyFile(source, target));
    EXPECT_EQ(sandbox.read("p\\Tool\\Tool.exe"), "program");
}

} // namespace
} // namespace quenvo::platform
