// The machine's folders on Windows: the program's folder, the "temp" variable, the
// download folder, folder creation and removal, in wide characters.
#include "platform/folders.h"
#include "support/sandbox.h"
#include "win_test_support.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace quenvo {
namespace {

namespace fs = std::filesystem;

using FoldersWin32Test = test::SandboxTest;

TEST_F(FoldersWin32Test, FixedFolders) {
    EXPECT_EQ(platform::pathSeparator(), '\\');
    EXPECT_EQ(platform::portableProgramsFolder(), "c:\\quenvo_portables\\");
    wchar_t module[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH);
    const std::wstring exe(module, length);
    EXPECT_EQ(platform::programFolder(),
              platform::win32::narrow(exe.substr(0, exe.find_last_of(L'\\') + 1)));
    platform::setProgramFolderForTesting("C:\\sandbox");
    EXPECT_EQ(platform::programFolder(), "C:\\sandbox\\");
    platform::setProgramFolderForTesting("");
}

TEST_F(FoldersWin32Test, TheTempVariableInAnyLetterCase) {
    const std::string saved = test::Environment(L"TEMP");
    SetEnvironmentVariableW(L"TeMp", L"C:\\Temporal \u00d1");
    EXPECT_EQ(platform::temporaryFolder(), "C:\\Temporal \xc3\x91");
    SetEnvironmentVariableW(L"TEMP", nullptr);
    EXPECT_EQ(platform::temporaryFolder(), "");
    SetEnvironmentVariableW(L"TEMP", platform::win32::widen(saved).c_str());
}

TEST_F(FoldersWin32Test, TheDownloadFolder) {
    const std::string temporary = sandbox.path("T\xc3\xa9mp");
    fs::create_directories(test::PathOf(temporary));
    const std::string folder = platform::prepareDownloadFolder(temporary);
    EXPECT_EQ(folder, temporary + "\\filesdw_007\\");
    EXPECT_TRUE(platform::folderExists(folder));
    // Again: the folder is there already and is used.
    EXPECT_EQ(platform::prepareDownloadFolder(temporary + "\\"), folder);

    // A file holding the name: another folder beside it.
    const std::string other = sandbox.path("other");
    fs::create_directories(test::PathOf(other));
    std::ofstream(test::PathOf(other + "\\filesdw_007")) << "planted";
    const std::string fresh = platform::prepareDownloadFolder(other);
    EXPECT_NE(fresh, other + "\\filesdw_007\\");
    EXPECT_TRUE(fresh.starts_with(other + "\\filesdw_007.")) << fresh;
    EXPECT_TRUE(platform::folderExists(fresh));
}

TEST_F(FoldersWin32Test, CreatingOneLevel) {
    const std::string folder = sandbox.path("Nueva carpeta \xc3\xb1");
    EXPECT_TRUE(platform::createFolder(folder));
    EXPECT_TRUE(platform::folderExists(folder));
    EXPECT_TRUE(platform::createFolder(folder)); // already there
    EXPECT_FALSE(platform::createFolder(sandbox.path("a\\b\\c")));
    EXPECT_FALSE(platform::folderExists(sandbox.path("a")));
    const std::string file = sandbox.write("file", "x");
    EXPECT_FALSE(platform::createFolder(file));
    EXPECT_FALSE(platform::folderExists(file));
}

TEST_F(FoldersWin32Test, DeletingATree) {
    const std::string root = sandbox.path("filesdw_007");
    sandbox.write("filesdw_007\\a.exe", "a");
    sandbox.write("filesdw_007\\sub \xc3\xb1\\b.zip", "b");
    sandbox.write("filesdw_007\\sub \xc3\xb1\\deeper\\c.txt", "c");
    const std::string readOnly = sandbox.write("filesdw_007\\locked.txt", "r");
    SetFileAttributesW(test::PathOf(readOnly).c_str(), FILE_ATTRIBUTE_READONLY);
    const std::string outside = sandbox.write("outside.txt", "keep");
    platform::deleteFolderTree(root + "\\");
    EXPECT_FALSE(fs::exists(test::PathOf(root)));
    EXPECT_EQ(test::ReadFile(outside), "keep");
    // Nothing there: nothing happens.
    platform::deleteFolderTree(root);
    platform::deleteFolderTree(outside);
    EXPECT_TRUE(fs::exists(test::PathOf(outside)));
}

} // namespace
} // namespace quenvo
