// REG_DWORD and REG_MULTI_SZ values read through the registry reader from a prefix's
// registry file, in each form Wine writes them.
#include "platform/registry.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

namespace quenvo {
namespace {

using platform::RegistryRoot;
using platform::RegistryView;

class RegistryNumbersTest : public test::SandboxTest {
  protected:
    // Base-class members are built before this one, so sandbox.path is ready; pointing WINEPREFIX
    // at the sandbox makes the reader load the prefix/system.reg written below.
    test::ScopedEnv prefix{"WINEPREFIX", sandbox.path("prefix")};
};

TEST_F(RegistryNumbersTest, DwordsAndTextListsInEachForm) {
    // Wine doubles each backslash in key names and may follow the key with a number; each value
    // uses one of the forms the reads below must accept or reject.
    sandbox.write("prefix/system.reg",
                  "WINE REGISTRY Version 2\n"
                  "[Software\\\\Vendor] 1700000000\n"
                  "\"Plain\"=dword:0000001e\n"
                  "\"Largest\"=dword:ffffffff\n"
                  "\"AsHex\"=hex(4):2c,01,00,00\n"
                  "\"Broken\"=dword:zz\n"
                  "\"Text\"=\"30\"\n"
                  // Wine's own form of REG_MULTI_SZ, with an accented name.
                  "\"Escaped\"=str(7):\"\\\\??\\\\C:\\\\a.txt\\0\\\\??\\\\C:\\\\\\x00f1.txt\\0\"\n"
                  // The same list as UTF-16 bytes, continued on a second line.
                  "\"Bytes\"=hex(7):61,00,2e,00,7a,00,69,00,70,00,00,00,62,00,\\\n"
                  "  2e,00,65,00,78,00,65,00,00,00,00,00\n"
                  "\"Empty\"=hex(7):00,00\n");
    const auto registry = platform::createRegistryReader();
    registry->setRoot(RegistryRoot::LocalMachine);
    ASSERT_TRUE(registry->openKeyReadOnly("Software\\Vendor", RegistryView::Wow64_64Key));

    // Value names match in any case; dword:0000001e is hexadecimal 1e, which is 30.
    EXPECT_EQ(registry->readDword("plain"), 30u);
    EXPECT_EQ(registry->readDword("Largest"), 0xFFFFFFFFu);
    // hex(4) bytes are little-endian: 2c,01,00,00 is 0x012c, which is 300.
    EXPECT_EQ(registry->readDword("AsHex"), 300u);
    // Bad digits give no value rather than an exception.
    EXPECT_EQ(registry->readDword("Broken"), std::nullopt);
    EXPECT_EQ(registry->readDword("Text"), std::nullopt) << "a text is not a number";
    EXPECT_EQ(registry->readDword("Missing"), std::nullopt);

    EXPECT_EQ(registry->readMultiString("Escaped"),
              (std::vector<std::string>{"\\??\\C:\\a.txt", "\\??\\C:\\\xC3\xB1.txt"}));
    EXPECT_EQ(registry->readMultiString("Bytes"), (std::vector<std::string>{"a.zip", "b.exe"}));
    // An empty list is a value, unlike a missing one.
    EXPECT_EQ(registry->readMultiString("Empty"), std::vector<std::string>{});
    EXPECT_EQ(registry->readMultiString("Plain"), std::nullopt) << "a number is not a list";
    EXPECT_EQ(registry->readMultiString("Text"), std::nullopt) << "a text is not a list";
    // Asking for text from a list throws, while the number and list reads answer a wrong type with
    // nullopt.
    EXPECT_THROW(registry->readString("Escaped"), platform::InvalidRegistryDataType);

    registry->closeKey();
    // Once the key is closed, each read gives nullopt.
    EXPECT_EQ(registry->readDword("Plain"), std::nullopt) << "no key open";
    EXPECT_EQ(registry->readMultiString("Escaped"), std::nullopt) << "no key open";
}

} // namespace
} // namespace quenvo
