// Writing below a folder on Windows: each folder on the way is held so that it cannot be
// renamed (and a junction put in its place) while files are written into it, a read-only
// file is replaced, and a held file or folder is never a reparse point.
#include "platform/contained_folder.h"
#include "platform/held_file.h"
#include "support/sandbox.h"
#include "win_test_support.h"

#include <gtest/gtest.h>
#include <string>

namespace quenvo::platform {
namespace {

using ContainedFolderWin32Test = test::SandboxTest;

bool Rename(const std::string& from, const std::string& to) {
    return MoveFileExW(win32::widen(from).c_str(), win32::widen(to).c_str(), 0) != 0;
}

TEST_F(ContainedFolderWin32Test, AFolderInUseCannotBeRenamedOrRemoved) {
    const auto root = ContainedFolder::openRoot(sandbox.path());
    ASSERT_TRUE(root);
    {
        const auto app = root->enter("App");
        ASSERT_TRUE(app);
        const auto data = app->enter("data");
        ASSERT_TRUE(data);
        EXPECT_EQ(data->path(), sandbox.path() + "\\App\\data");
        EXPECT_FALSE(Rename(sandbox.path("App"), sandbox.path("Moved")));
        EXPECT_FALSE(Rename(sandbox.path("App\\data"), sandbox.path("App\\moved")));
        EXPECT_FALSE(RemoveDirectoryW(win32::widen(sandbox.path("App\\data")).c_str()));

        // Files are still made and renamed inside it.
        const auto file = data->createUniqueFile(".quenvo-");
        ASSERT_TRUE(file);
        std::fputs("new", file->file);
        std::fclose(file->file);
        const std::string name = file->path.substr(file->path.find_last_of('\\') + 1);
        ASSERT_TRUE(data->replace(name, "Tool.exe"));
        EXPECT_EQ(sandbox.read("App\\data\\Tool.exe"), "new");
    }
    EXPECT_TRUE(Rename(sandbox.path("App"), sandbox.path("Moved")));
}

TEST_F(ContainedFolderWin32Test, ReadOnlyFilesAreReplacedAndAFileIsNoFolder) {
    const std::string old = sandbox.write("Tool.exe", "old, read-only");
    ASSERT_TRUE(SetFileAttributesW(win32::widen(old).c_str(), FILE_ATTRIBUTE_READONLY));
    const auto root = ContainedFolder::openRoot(sandbox.path());
    ASSERT_TRUE(root);
    const auto file = root->createUniqueFile(".quenvo-");
    ASSERT_TRUE(file);
    std::fputs("new", file->file);
    std::fclose(file->file);
    EXPECT_TRUE(root->replace(file->path.substr(file->path.find_last_of('\\') + 1), "Tool.exe"));
    EXPECT_EQ(test::ReadFile(old), "new");
    EXPECT_FALSE(root->enter("Tool.exe"));

    // A folder is not a file to hold.
    EXPECT_FALSE(HeldFile::open(sandbox.path()));
    EXPECT_TRUE(HeldFile::open(old));
}

} // namespace
} // namespace quenvo::platform
