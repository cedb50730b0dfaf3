// The registry reader and the uninstall scans on Windows' own registry, over keys that
// the tests write in both roots and both views.
#include "core/inventory/uninstall_scan.h"
#include "platform/desktop_folder.h"
#include "platform/registry.h"
#include "win_test_support.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quenvo {
namespace {

using platform::RegistryRoot;
using platform::RegistryView;

// kUninstall is the parent of every test entry, taken in a view chosen by the access flag;
// kUninstall32 is the literal WOW6432Node branch and is used only for the current user's 32-bit
// place.
const std::wstring kUninstall = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const std::wstring kUninstall32 =
    L"SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
// Every DisplayName these tests write starts with this prefix, so rowsOfTests can drop the rows of
// programs really installed under the same keys.
constexpr const char* kPrefix = "Quenvo Test ";

// Where each test entry is written: the path and the access flag that a 32-bit or a
// 64-bit program would use to get there.
struct Place {
    HKEY root;
    std::wstring parent;
    // The REGSAM flag passed to WritableKey and DeleteKeyTree; 0 adds no WOW64 flag, so the test
    // program's own view is used.
    REGSAM view;
};

// Flattens each test row to "Name|Publisher|Version|InstallDate|Path" in the order the scan
// produced it, so a value that is not set shows as an empty field, as in "Quenvo Test User
// 64||||".
std::vector<std::string> rowsOfTests(const std::vector<TInstalledProgram>& rows) {
    std::vector<std::string> out;
    for (const TInstalledProgram& row : rows) {
        if (row.Name.starts_with(kPrefix)) {
            out.push_back(row.Name + "|" + row.Publisher + "|" + row.Version + "|" +
                          row.InstallDate + "|" + row.Path);
        }
    }
    return out;
}

// Each test writes its entries through entry(), and TearDown deletes them even when an assertion
// failed, so no test sees another's entries.
class UninstallScanWin32Test : public ::testing::Test {
  protected:
    // HKCU is shared between the views, so its 32-bit branch is the literal WOW6432Node
    // path. HKLM's 32-bit branch is written the way a 32-bit setup program writes it: the
    // plain path in the 32-bit view.
    const Place userView0{HKEY_CURRENT_USER, kUninstall32, 0};
    // The view-1 places are the 64-bit branches and the view-0 places the 32-bit ones; the scans
    // below pass 0 and 1 and expect exactly the entry of the matching place.
    const Place userView1{HKEY_CURRENT_USER, kUninstall, KEY_WOW64_64KEY};
    const Place machineView0{HKEY_LOCAL_MACHINE, kUninstall, KEY_WOW64_32KEY};
    const Place machineView1{HKEY_LOCAL_MACHINE, kUninstall, KEY_WOW64_64KEY};

    // Deletes each recorded entry as a whole tree under its parent, in the view it was written in.
    void TearDown() override {
        for (const auto& [place, name] : written_) {
            test::DeleteKeyTree(place.root, place.parent, name, place.view);
        }
    }

    // The place and name are recorded before the key is made. The key is held behind a unique_ptr
    // so the returned reference stays valid when later calls grow keys_.
    test::WritableKey& entry(const Place& place, const std::wstring& name) {
        written_.emplace_back(place, name);
        keys_.push_back(std::make_unique<test::WritableKey>(place.root, place.parent + L"\\" + name,
                                                            place.view));
        return *keys_.back();
    }

    // A fresh reader is made for each call, and rows starts empty, so the result holds only what
    // this one root and view gave.
    static std::vector<std::string> scan(RegistryRoot root, UninstallView view) {
        std::vector<TInstalledProgram> rows;
        const auto registry = platform::createRegistryReader();
        ScanUninstallKey(rows, *registry, root, view);
        return rowsOfTests(rows);
    }

  private:
    // Pairs of place and subkey name, used by TearDown.
    std::vector<std::pair<Place, std::wstring>> written_;
    // Owns the open keys for the rest of the test, so the references entry() returns stay usable.
    std::vector<std::unique_ptr<test::WritableKey>> keys_;
};

TEST_F(UninstallScanWin32Test, EachScanReadsItsOwnRootAndView) {
    auto& a = entry(userView0, L"QuenvoTest-UserA");
    a.text(L"DisplayName", L"Quenvo Test User 32");
    a.text(L"Publisher", L"Lumbrix");
    a.text(L"DisplayVersion", L"1.0");
    // The expectation shows 20240315 coming back as 15/03/2024.
    a.text(L"InstallDate", L"20240315");
    a.text(L"InstallLocation", L"C:\\Program Files (x86)\\U32");
    entry(userView1, L"QuenvoTest-UserB").text(L"DisplayName", L"Quenvo Test User 64");
    auto& c = entry(machineView0, L"QuenvoTest-MachineC");
    // The expected row holds the UTF-8 bytes of these two letters. The literal at 215 is split so
    // that the hex escape does not swallow the hex digit a of "and".
    c.text(L"DisplayName", L"Quenvo Test Machine 32 \u00d1and\u00fa");
    // The expected version stays %VERSION%, so an expandable value is read without expansion.
    c.text(L"DisplayVersion", L"%VERSION%", REG_EXPAND_SZ);
    auto& d = entry(machineView1, L"QuenvoTest-MachineD");
    // Value names in lower case are still found, since registry names are matched regardless of
    // case.
    d.text(L"displayname", L"Quenvo Test Machine 64");
    // The expected //2024 has an empty day and month next to the year.
    d.text(L"installdate", L"2024");
    // No display name, or an empty one: no row.
    entry(machineView1, L"QuenvoTest-NoName").text(L"Publisher", L"Lumbrix");
    entry(machineView1, L"QuenvoTest-Empty").text(L"DisplayName", L"");

    // The user's 32-bit scan sees only the WOW6432Node entry, not the one written at the plain
    // path in the 64-bit view.
    EXPECT_EQ(scan(RegistryRoot::CurrentUser, 0),
              (std::vector<std::string>{
                  "Quenvo Test User 32|Lumbrix|1.0|15/03/2024|C:\\Program Files (x86)\\U32"}));
    // Values that are not set come back as empty fields, not as a missing row.
    EXPECT_EQ(scan(RegistryRoot::CurrentUser, 1),
              (std::vector<std::string>{"Quenvo Test User 64||||"}));
    EXPECT_EQ(scan(RegistryRoot::LocalMachine, 0),
              (std::vector<std::string>{"Quenvo Test Machine 32 \xc3\x91"
                                        "and\xc3\xba||%VERSION%||"}));
    EXPECT_EQ(scan(RegistryRoot::LocalMachine, 1),
              (std::vector<std::string>{"Quenvo Test Machine 64|||//2024|"}));
}

// One entry in each of the four places; two of them share the name b, and both are kept.
TEST_F(UninstallScanWin32Test, TheInventoryListsAllFourSortedByName) {
    entry(machineView1, L"QuenvoTest-1").text(L"DisplayName", L"Quenvo Test b");
    entry(userView0, L"QuenvoTest-2").text(L"DisplayName", L"Quenvo Test C");
    entry(machineView0, L"QuenvoTest-3").text(L"DisplayName", L"Quenvo Test a");
    entry(userView1, L"QuenvoTest-4").text(L"DisplayName", L"Quenvo Test b");
    std::vector<TInstalledProgram> rows;
    const auto registry = platform::createRegistryReader();
    // Ignoring ASCII case gives a, b, b, C; plain byte order would put C first.
    BuildInventory(rows, *registry, NameLessIgnoringAsciiCase);
    EXPECT_EQ(rowsOfTests(rows),
              (std::vector<std::string>{"Quenvo Test a||||", "Quenvo Test b||||",
                                        "Quenvo Test b||||", "Quenvo Test C||||"}));
}

// A DWORD where text is expected makes the scan throw, and BuildInventory passes the error on
// instead of skipping the entry.
TEST_F(UninstallScanWin32Test, ANonTextValueEndsTheBuild) {
    entry(userView1, L"QuenvoTest-User").text(L"DisplayName", L"Quenvo Test User");
    entry(machineView1, L"QuenvoTest-A").text(L"DisplayName", L"Quenvo Test Before");
    auto& bad = entry(machineView1, L"QuenvoTest-B");
    bad.text(L"DisplayName", L"Quenvo Test Bad");
    const DWORD number = 7;
    bad.raw(L"DisplayVersion", REG_DWORD, &number, sizeof(number));
    // The expected rows rely on A, B and C being read in that order within the key, and on the
    // user's entries being read before the machine's.
    entry(machineView1, L"QuenvoTest-C").text(L"DisplayName", L"Quenvo Test After");

    std::vector<TInstalledProgram> rows;
    const auto registry = platform::createRegistryReader();
    try {
        BuildInventory(rows, *registry, NameLessIgnoringAsciiCase);
        // Reached only when BuildInventory returned without throwing.
        FAIL() << "no error";
    } catch (const platform::InvalidRegistryDataType& error) {
        // The message names the value that is not text.
        EXPECT_STREQ(error.what(), "El valor del registro \"DisplayVersion\" no es de tipo texto");
    }
    // The rows read before the bad entry stay, unsorted; nothing after it is read.
    EXPECT_EQ(rowsOfTests(rows),
              (std::vector<std::string>{"Quenvo Test User||||", "Quenvo Test Before||||"}));
}

// Every key these tests write lives under HKCU\Software\QuenvoTest in the 64-bit view, and the
// whole tree is removed after each test.
class RegistryReaderWin32Test : public ::testing::Test {
  protected:
    const std::wstring parent = L"Software\\QuenvoTest";
    void TearDown() override {
        test::DeleteKeyTree(HKEY_CURRENT_USER, L"Software", L"QuenvoTest", KEY_WOW64_64KEY);
    }
};

TEST_F(RegistryReaderWin32Test, ValuesByType) {
    test::WritableKey key(HKEY_CURRENT_USER, parent, KEY_WOW64_64KEY);
    key.text(L"Plain", L"text \u00d1");
    key.text(L"Expandable", L"%SystemRoot%\\x", REG_EXPAND_SZ);
    // Three characters with no terminating NUL; the reader must return exactly abc, with nothing
    // after it.
    key.raw(L"Unterminated", REG_SZ, L"abc", 3 * sizeof(wchar_t));
    const DWORD dword = 1;
    const unsigned long long qword = 2;
    const BYTE bytes[] = {1, 2, 3};
    // sizeof includes the implicit terminator, so the stored data ends in two NULs.
    const wchar_t multi[] = L"a\0b\0";
    key.raw(L"Dword", REG_DWORD, &dword, sizeof(dword));
    key.raw(L"Qword", REG_QWORD, &qword, sizeof(qword));
    key.raw(L"Binary", REG_BINARY, bytes, sizeof(bytes));
    key.raw(L"Multi", REG_MULTI_SZ, multi, sizeof(multi));

    const auto registry = platform::createRegistryReader();
    registry->setRoot(RegistryRoot::CurrentUser);
    // A doubled separator and a trailing one in the path are still accepted.
    ASSERT_TRUE(registry->openKeyReadOnly("Software\\\\QuenvoTest\\", RegistryView::Wow64_64Key));
    // Lower-case name, and Ñ comes back as two UTF-8 bytes.
    EXPECT_EQ(registry->readString("plain"), "text \xc3\x91");
    EXPECT_EQ(registry->readString("Expandable"), "%SystemRoot%\\x");
    EXPECT_EQ(registry->readString("Unterminated"), "abc");
    // A value that does not exist gives an empty string, not an exception.
    EXPECT_EQ(registry->readString("Missing"), "");
    for (const char* name : {"Dword", "Qword", "Binary", "Multi"}) {
        EXPECT_THROW(registry->readString(name), platform::InvalidRegistryDataType) << name;
    }
    EXPECT_EQ(registry->readDword("dword"), std::optional<std::uint32_t>(1));
    // Unlike readString, readDword gives nullopt for a wrong type, a QWORD included, and for a
    // missing value; it does not throw.
    for (const char* name : {"Plain", "Qword", "Binary", "Missing"}) {
        EXPECT_EQ(registry->readDword(name), std::nullopt) << name;
    }
    registry->closeKey();
    // With the key closed, a read gives an empty string.
    EXPECT_EQ(registry->readString("Plain"), "");
    EXPECT_FALSE(registry->openKeyReadOnly("Software\\QuenvoTest\\Missing", RegistryView::Default));
}

// The names are created out of order and include a non-ASCII one; the expected order comes from
// RegEnumKeyExW itself, so the test assumes no sort rule.
TEST_F(RegistryReaderWin32Test, SubKeysInTheRegistrysOrder) {
    for (const wchar_t* name : {L"zeta", L"Alpha", L"m\u00fc", L"beta"}) {
        // The key only needs to exist; it stays after the handle goes out of scope.
        test::WritableKey sub(HKEY_CURRENT_USER, parent + L"\\" + name, KEY_WOW64_64KEY);
    }
    // The order Windows gives, asked for directly.
    std::vector<std::string> expected;
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, parent.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
    wchar_t name[256];
    for (DWORD i = 0;; ++i) {
        // Reset on each pass, because RegEnumKeyExW takes the buffer size in characters and
        // overwrites it with the name's length.
        DWORD length = 256;
        if (RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            // ERROR_NO_MORE_ITEMS ends the list; any other failure also stops it, and the size
            // check below then fails.
            break;
        }
        expected.push_back(platform::win32::narrow(std::wstring_view(name, length)));
    }
    RegCloseKey(key);
    // All four created names must be seen.
    ASSERT_EQ(expected.size(), 4U);

    const auto registry = platform::createRegistryReader();
    registry->setRoot(RegistryRoot::CurrentUser);
    ASSERT_TRUE(registry->openKeyReadOnly("Software\\QuenvoTest", RegistryView::Default));
    EXPECT_EQ(registry->subKeyNames(), expected);
}

// Saves the user's Desktop value before each test and puts it back afterwards. An empty saved
// value and a missing one both end with the value removed.
class DesktopFolderWin32Test : public ::testing::Test {
  protected:
    const std::wstring shellFolders =
        L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
    void SetUp() override {
        const auto registry = platform::createRegistryReader();
        registry->setRoot(RegistryRoot::CurrentUser);
        if (registry->openKeyReadOnly(platform::win32::narrow(shellFolders),
                                      RegistryView::Wow64_64Key)) {
            // readString gives an empty string when the value is missing.
            saved_ = registry->readString("Desktop");
        }
    }
    void TearDown() override {
        test::WritableKey key(HKEY_CURRENT_USER, shellFolders, KEY_WOW64_64KEY);
        if (saved_.empty()) {
            key.remove(L"Desktop");
        } else {
            key.text(L"Desktop", platform::win32::widen(saved_));
        }
    }

  private:
    std::string saved_;
};

// desktopFolder returns the value as stored, without expansion, and returns an empty string for an
// empty, non-text or missing value, where readString would throw on the DWORD.
TEST_F(DesktopFolderWin32Test, TheDesktopValueAsStored) {
    test::WritableKey key(HKEY_CURRENT_USER, shellFolders, KEY_WOW64_64KEY);
    key.text(L"Desktop", L"C:\\Users\\U\\Escritorio \u00d1");
    EXPECT_EQ(platform::desktopFolder(), "C:\\Users\\U\\Escritorio \xc3\x91");
    key.text(L"Desktop", L"%USERPROFILE%\\Desktop", REG_EXPAND_SZ);
    EXPECT_EQ(platform::desktopFolder(), "%USERPROFILE%\\Desktop");
    key.text(L"Desktop", L"");
    EXPECT_EQ(platform::desktopFolder(), "");
    const DWORD number = 1;
    key.raw(L"Desktop", REG_DWORD, &number, sizeof(number));
    EXPECT_EQ(platform::desktopFolder(), "");
    key.remove(L"Desktop");
    EXPECT_EQ(platform::desktopFolder(), "");
}

} // namespace
} // namespace quenvo
