// Shell links saved through the shell's COM link object, and the same links written by
// our own writer. Both land in the artifacts folder, where the test script reads them
// back with lnkinfo on the host and compares them.
#include "core/install/desktop_shortcut.h"
#include "platform/desktop_folder.h"
#include "platform/formats/shell_link.h"
#include "platform/shortcut.h"
#include "win_test_support.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

namespace quenvo {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes. A file that cannot be opened yields an empty string, so the
// header checks below fail instead of crashing.
std::string readBytes(const std::string& path) {
    std::ifstream in(test::PathOf(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ShortcutWin32Test : public ::testing::Test {
  protected:
    void SetUp() override {
        artifacts = test::ArtifactsFolder();
        // ArtifactsFolder ends with a backslash when it is set. That is why the paths below append
        // names with no separator.
        if (artifacts.empty()) {
            GTEST_SKIP() << "QUENVO_WIN_ARTIFACTS is not set";
        }
        // Real files: the shell resolves the target when it saves a link.
        program = artifacts + "Programas Port\xc3\xa1tiles\\Tool\\Tool.exe";
        folder = artifacts + "Programas Port\xc3\xa1tiles\\Tool";
        fs::create_directories(test::PathOf(folder));
        // Writes a two-byte file so the target exists when the shell resolves it. The temporary
        // stream closes the file at the end of the statement.
        std::ofstream(test::PathOf(program), std::ios::binary) << "MZ";
        // One subfolder per writer ("com", "ours") plus the fake desktop, so the script can pair
        // the links by file name.
        for (const char* sub : {"com", "ours", "desktop"}) {
            fs::create_directories(test::PathOf(artifacts + sub));
        }
    }
    std::string artifacts;
    std::string program;
    std::string folder;
};

TEST_F(ShortcutWin32Test, ComAndOurWriterSaveTheSameSettings) {
    struct Case {
        const char* name;
        std::string arguments;
    };
    // One case with no arguments, and one whose arguments hold quotes and spaces.
    const Case cases[] = {{"NoArguments", ""}, {"Arguments", "--modo \"a b\" /S"}};
    for (const Case& c : cases) {
        const std::string comLink = artifacts + "com\\" + c.name + ".lnk";
        ASSERT_TRUE(platform::saveShortcut(comLink, program, c.arguments, folder)) << c.name;
        // A shell link starts with its header size, 76, as four little-endian bytes. These read as
        // 'L' followed by three zero bytes.
        EXPECT_EQ(readBytes(comLink).substr(0, 4), std::string("L\0\0\0", 4)) << c.name;

        const auto bytes = formats::buildShellLink({program, c.arguments, folder});
        // ASSERT returns from the whole test, so a failure in the first case also skips the
        // second.
        ASSERT_TRUE(bytes) << c.name;
        std::ofstream(test::PathOf(artifacts + "ours\\" + c.name + ".lnk"), std::ios::binary)
            << *bytes;
    }
}

TEST_F(ShortcutWin32Test, SavingReplacesAnOlderLink) {
    const std::string link = artifacts + "com\\Replaced.lnk";
    // The 5000-byte filler is larger than any link saved here. A smaller file afterwards shows the
    // old content was truncated, not overwritten in place.
    std::ofstream(test::PathOf(link), std::ios::binary) << std::string(5000, 'x');
    ASSERT_TRUE(platform::saveShortcut(link, program, "", folder));
    const std::string bytes = readBytes(link);
    EXPECT_EQ(bytes.substr(0, 4), std::string("L\0\0\0", 4));
    EXPECT_LT(bytes.size(), 5000U);
}

TEST_F(ShortcutWin32Test, TheDesktopShortcutGoesIntoTheRegisteredDesktop) {
    const std::wstring shellFolders =
        L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
    // Kept so the registered desktop can be written back at the end.
    const std::string saved = platform::desktopFolder();
    {
        test::WritableKey key(HKEY_CURRENT_USER, shellFolders, KEY_WOW64_64KEY);
        key.text(L"Desktop", platform::win32::widen(artifacts + "desktop"));
    }
    const std::string desktop = platform::desktopFolder();
    EXPECT_EQ(desktop, artifacts + "desktop");
    // The link name is the given name plus ".lnk", as the check below expects.
    install::CreateDesktopShortcut(desktop, program, "Tool", "", folder);
    EXPECT_TRUE(fs::is_regular_file(test::PathOf(artifacts + "desktop\\Tool.lnk")));
    // An empty desktop saves nothing.
    install::CreateDesktopShortcut("", program, "Nowhere", "", folder);
    EXPECT_FALSE(fs::exists(test::PathOf(artifacts + "desktop\\Nowhere.lnk")));
    // Only EXPECTs precede this, so the original desktop is always restored.
    test::WritableKey key(HKEY_CURRENT_USER, shellFolders, KEY_WOW64_64KEY);
    key.text(L"Desktop", platform::win32::widen(saved));
}

} // namespace
} // namespace quenvo
