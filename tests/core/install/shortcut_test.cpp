/*
 * Tests CreateDesktopShortcut and buildShellLink. A shortcut is written into a desktop folder
 * inside a sandbox Wine prefix, then read back with an lnk reader to check its target, working
 * folder and arguments in Windows form. Paths under the prefix's drive_c show as C:, and others
 * show through Z:.
 */
#include "core/install/desktop_shortcut.h"
#include "platform/formats/shell_link.h"
#include "support/lnk_reader.h"
#include "support/sandbox.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace quenvo::install {
namespace {

using formats::buildShellLink;

namespace fs = std::filesystem;

class DesktopShortcutTest : public test::SandboxTest {
  protected:
    void SetUp() override { fs::create_directories(desktop); }
    // The prefix decides which host paths count as drive C.
    test::ScopedEnv prefix{"WINEPREFIX", sandbox.path("prefix")};
    const std::string desktop = sandbox.path("prefix/drive_c/users/ana/Desktop");
    const std::string portables = sandbox.path("prefix/drive_c/quenvo_portables");
};

TEST_F(DesktopShortcutTest, LinksReadBackWithWindowsPaths) {
    struct Case {
        std::string target, name, arguments, workingFolder;
        std::string expectedTarget, expectedFolder;
    };
    const Case cases[] = {
        {portables + "/Tool/Tool.exe", "Tool", "", portables + "/Tool",
         "C:\\quenvo_portables\\Tool\\Tool.exe", "C:\\quenvo_portables\\Tool"},
        {portables + "/Ñandú Editor/Ñandú Editor.exe", "Ñandú Editor", "--modo \"a b\"",
         portables + "/Ñandú Editor", "C:\\quenvo_portables\\Ñandú Editor\\Ñandú Editor.exe",
         "C:\\quenvo_portables\\Ñandú Editor"},
        // Outside the prefix's drive C the Z: drive reaches the host's root.
        {"/opt/tools/run.exe", "Run", "-x", "/opt/tools", "Z:\\opt\\tools\\run.exe",
         "Z:\\opt\\tools"},
    };
    for (const auto& c : cases) {
        CreateDesktopShortcut(desktop, c.target, c.name, c.arguments, c.workingFolder);
        const auto link = test::ReadLinkWithLnkinfo(desktop + "/" + c.name + ".lnk");
        ASSERT_TRUE(link) << c.name;
        EXPECT_EQ(link->localPath, c.expectedTarget);
        EXPECT_EQ(link->workingDirectory, c.expectedFolder);
        // Empty arguments leave no arguments entry in the link at all, not an empty one.
        if (c.arguments.empty()) {
            EXPECT_FALSE(link->arguments) << c.name;
        } else {
            EXPECT_EQ(link->arguments, c.arguments);
        }
    }
}

TEST_F(DesktopShortcutTest, ReplacesALinkOfTheSameName) {
    CreateDesktopShortcut(desktop, portables + "/Old/Old.exe", "Tool", "-old", portables);
    CreateDesktopShortcut(desktop, portables + "/Tool/Tool.exe", "Tool", "", portables + "/Tool");
    const auto link = test::ReadLinkWithLnkinfo(desktop + "/Tool.lnk");
    ASSERT_TRUE(link);
    EXPECT_EQ(link->localPath, "C:\\quenvo_portables\\Tool\\Tool.exe");
    EXPECT_FALSE(link->arguments);
    // Exactly one entry remains: the second call replaced Tool.lnk rather than adding a file
    // beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(desktop), fs::directory_iterator()), 1);
}

TEST_F(DesktopShortcutTest, AnEmptyDesktopFolderWritesNothing) {
    CreateDesktopShortcut("", portables + "/Tool/Tool.exe", "QuenvoTool", "", portables + "/Tool");
    // An empty folder must not be taken as the root, where the link would land as /QuenvoTool.lnk.
    EXPECT_FALSE(fs::exists("/QuenvoTool.lnk"));
    // No regular file may appear anywhere in the sandbox.
    for (const auto& entry : fs::recursive_directory_iterator(sandbox.root())) {
        EXPECT_FALSE(entry.is_regular_file()) << entry.path();
    }
}

TEST(ShellLink, HeaderAndRefusedTexts) {
    const auto link = buildShellLink({"C:\\a.exe", "", ""});
    ASSERT_TRUE(link);
    // HeaderSize, then the ShellLink class identifier 00021401-0000-0000-C000-000000000046.
    EXPECT_EQ(link->substr(0, 20),
              std::string("\x4C\0\0\0\x01\x14\x02\0\0\0\0\0\xC0\0\0\0\0\0\0\x46", 20));
    // The link must end in four zero bytes.
    EXPECT_EQ(link->substr(link->size() - 4), std::string(4, '\0'));
    // Byte 0xFF is not valid UTF-8, so the target text is refused and no link is built.
    EXPECT_FALSE(buildShellLink({"C:\\bad\xFF.exe", "", ""}));
    // A second text of 0x10000 characters, one more than a 16-bit count can hold, is refused too.
    EXPECT_FALSE(buildShellLink({"C:\\a.exe", std::string(0x10000, 'a'), ""}));
}

} // namespace
} // namespace quenvo::install
