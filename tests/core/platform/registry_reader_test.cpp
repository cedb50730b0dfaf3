/*
 * Tests the registry reader over a Wine prefix found through WINEPREFIX. LocalMachine reads
 * system.reg and CurrentUser reads user.reg. Key paths and value names match in any case, and each
 * file is loaded once per reader. desktopFolder turns the Desktop entry of Shell Folders into a
 * path under the prefix's drive_c. Each test writes the registry files into the sandbox before the
 * reads it checks.
 */
#include "platform/desktop_folder.h"
#include "platform/registry.h"
#include "support/sandbox.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace quenvo {
namespace {

using platform::RegistryRoot;
using platform::RegistryView;

constexpr const char* kRegistryHeader = "WINE REGISTRY Version 2\n";
constexpr const char* kShellFolders =
    "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\Shell Folders]\n";

class RegistryReaderTest : public test::SandboxTest {
  protected:
    test::ScopedEnv prefix{"WINEPREFIX", sandbox.path("prefix")};
};

TEST_F(RegistryReaderTest, RootsKeysAndValues) {
    sandbox.write("prefix/system.reg", std::string(kRegistryHeader) +
                                           "[Software\\\\Vendor\\\\App]\n\"Where\"=\"machine\"\n"
                                           "\"Count\"=dword:00000002\n[Software\\\\Vendor\\\\B]\n");
    sandbox.write("prefix/user.reg", std::string(kRegistryHeader) +
                                         "[Software\\\\Vendor\\\\App]\n\"Where\"=\"user\"\n");
    const auto registry = platform::createRegistryReader();

    registry->setRoot(RegistryRoot::LocalMachine);
    // Upper and lower case, a doubled backslash and a trailing one all still reach
    // Software\Vendor\App.
    ASSERT_TRUE(registry->openKeyReadOnly("SOFTWARE\\vendor\\\\app\\", RegistryView::Wow64_64Key));
    EXPECT_EQ(registry->readString("WHERE"), "machine");
    // A missing value reads as empty text, but a number asked for as text throws, naming the value
    // as it was asked for.
    EXPECT_EQ(registry->readString("Missing"), "");
    try {
        registry->readString("count");
        FAIL() << "no error";
    } catch (const platform::InvalidRegistryDataType& error) {
        EXPECT_STREQ(error.what(), "El valor del registro \"count\" no es de tipo texto");
    }
    EXPECT_EQ(registry->readDword("COUNT"), std::optional<std::uint32_t>(2));
    EXPECT_EQ(registry->readDword("Where"), std::nullopt);
    EXPECT_EQ(registry->readDword("Missing"), std::nullopt);
    // Count lives under App, not under Software\Vendor, so none is found here; subKeyNames lists
    // App and B in that order.
    ASSERT_TRUE(registry->openKeyReadOnly("Software\\Vendor", RegistryView::Default));
    EXPECT_EQ(registry->readDword("Count"), std::nullopt);
    EXPECT_EQ(registry->subKeyNames(), (std::vector<std::string>{"App", "B"}));
    // After a failed open no key is left open, so reads give empty text and no subkeys.
    EXPECT_FALSE(registry->openKeyReadOnly("Software\\Other", RegistryView::Default));
    EXPECT_EQ(registry->readString("Where"), "");
    EXPECT_TRUE(registry->subKeyNames().empty());

    registry->setRoot(RegistryRoot::CurrentUser);
    // The same key under CurrentUser comes from user.reg.
    ASSERT_TRUE(registry->openKeyReadOnly("Software\\Vendor\\App", RegistryView::Default));
    EXPECT_EQ(registry->readString("Where"), "user");
    registry->closeKey();
    EXPECT_EQ(registry->readString("Where"), "");
}

TEST_F(RegistryReaderTest, EachFileIsReadOncePerReader) {
    sandbox.write("prefix/system.reg", std::string(kRegistryHeader) + "[A]\n\"v\"=\"first\"\n");
    const auto registry = platform::createRegistryReader();
    registry->setRoot(RegistryRoot::LocalMachine);
    ASSERT_TRUE(registry->openKeyReadOnly("A", RegistryView::Default));
    sandbox.write("prefix/system.reg", std::string(kRegistryHeader) + "[A]\n\"v\"=\"second\"\n");
    // Reopening with the same reader still sees the first content, since the file was loaded once;
    // only a new reader reads the rewritten file.
    ASSERT_TRUE(registry->openKeyReadOnly("A", RegistryView::Default));
    EXPECT_EQ(registry->readString("v"), "first");
    const auto fresh = platform::createRegistryReader();
    fresh->setRoot(RegistryRoot::LocalMachine);
    ASSERT_TRUE(fresh->openKeyReadOnly("A", RegistryView::Default));
    EXPECT_EQ(fresh->readString("v"), "second");
}

TEST_F(RegistryReaderTest, DesktopFolder) {
    std::filesystem::create_directories(sandbox.path("prefix/drive_c"));
    const std::string desktop = sandbox.path("prefix/drive_c") + "/users/u/Desktop";
    // C: maps to the prefix's drive_c with forward slashes. Case in the value name and the drive
    // letter is ignored, and the str(2) form is accepted. An unexpanded %USERPROFILE%, empty text,
    // a number, a missing Desktop entry or an empty file give no folder.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {std::string(kShellFolders) + "\"Desktop\"=\"C:\\\\users\\\\u\\\\Desktop\"\n", desktop},
        {std::string(kShellFolders) + "\"desktop\"=str(2):\"c:\\\\users\\\\u\\\\Desktop\"\n",
         desktop},
        {std::string(kShellFolders) + "\"Desktop\"=\"%USERPROFILE%\\\\Desktop\"\n", ""},
        {std::string(kShellFolders) + "\"Desktop\"=\"\"\n", ""},
        {std::string(kShellFolders) + "\"Desktop\"=dword:00000001\n", ""},
        {std::string(kShellFolders) + "\"Personal\"=\"C:\\\\users\\\\u\\\\Documents\"\n", ""},
        {"", ""},
    };
    for (const auto& [body, expected] : cases) {
        sandbox.write("prefix/user.reg", kRegistryHeader + body);
        EXPECT_EQ(platform::desktopFolder(), expected) << body;
    }
    // With user.reg gone there is no folder either.
    std::filesystem::remove(sandbox.path("prefix/user.reg"));
    EXPECT_EQ(platform::desktopFolder(), "");
}

} // namespace
} // namespace quenvo
