/*
 * Checks that MarkInstalled writes each catalogue entry's installed state, its installed version
 * and a formatted download size, and pins down FormatSize's units and what CountStoreUpdates
 * counts. Each case builds a fresh two-category tree with fill, marks it against an inventory and
 * flattens it with marks, so one vector comparison covers every node in visiting order. Categories
 * are visited but come out unmarked. A size that is not an integer throws and stops the pass at
 * that entry.
 */
#include "core/catalogue/size_format.h"
#include "core/common/conversions.h"
#include "core/inventory/installed_marks.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quenvo {
namespace {

// Fields follow fill's order, so brace lists give search name, size, Flag1 and latest version. The
// defaults keep sizes parseable.
struct MarkedApp {
    std::string SearchName;
    std::string SizeBytes = "1024";
    std::string Flag1 = "1";
    std::string LatestVersion = "1.0";
};

// Category "Quenvo" (hidden in the store, still walked) holding the first application,
// category "Apps" holding the rest.
void fill(CatalogTree& tree, const std::vector<MarkedApp>& apps) {
    CatalogNode* categories[] = {tree.addChild(nullptr), tree.addChild(nullptr)};
    categories[0]->Entry.Name = "Quenvo";
    categories[1]->Entry.Name = "Apps";
    // A category's size is never read: this text would throw if it were, yet categories come out
    // as a bare "[cat]".
    categories[0]->Entry.DownloadSizeBytes = "not a number";
    tree.setVisible(*categories[0], false);
    for (std::size_t i = 0; i < apps.size(); ++i) {
        // Index 0 goes to the hidden category, and every later application goes to "Apps".
        CatalogNode* node = tree.addChild(categories[i == 0 ? 0 : 1]);
        node->Entry.SearchName = apps[i].SearchName;
        node->Entry.DownloadSizeBytes = apps[i].SizeBytes;
        node->Entry.Flag1 = apps[i].Flag1;
        node->Entry.LatestVersion = apps[i].LatestVersion;
    }
}

// Each application as "IsInstalled|Installed|DownloadSize", categories as "[cat]" + size.
std::vector<std::string> marks(const CatalogTree& tree) {
    std::vector<std::string> out;
    tree.forEachNode([&out](CatalogNode& node) {
        const TCatalogEntry& e = node.Entry;
        out.push_back(node.level() == 0 ? "[cat]" + e.IsInstalled + e.Installed + e.DownloadSize
                                        : e.IsInstalled + "|" + e.Installed + "|" + e.DownloadSize);
    });
    return out;
}

// Row order matters: "Foo Viewer" comes before "Foo Viewer Pro", so the key "viewer" takes version
// 2.1 from the first row.
const std::vector<TInstalledProgram> kMarkInventory = {
    {"Foo Viewer", "Foo Inc", "2.1", "", ""},
    {"Foo Viewer Pro", "Foo Inc", "3.0", "", ""},
    {"\xC3\x91"
     "and\xC3\xBA Player",
     "", "0.9", "", ""},
    {"Quenvo", "", "1.2", "", ""},
};

TEST(MarkInstalledTest, Cases) {
    struct Case {
        const char* What;
        std::string Key;
        std::string Expected;
    };
    // The key is searched inside each program name with ASCII letters folded. Non-ASCII bytes must
    // match exactly, and an empty key matches nothing.
    const std::vector<Case> cases = {
        {"mixed case key contained in the name", "foo vIEWER", "si|si (2.1)|1024 bytes"},
        {"first of two matches in list order", "viewer", "si|si (2.1)|1024 bytes"},
        {"later row when the first does not match", "viewer pro", "si|si (3.0)|1024 bytes"},
        {"empty key never matches", "", "||1024 bytes"},
        {"the name is not searched in the key", "Foo Viewer Pro Max", "||1024 bytes"},
        {"accented lower-case letter is not folded",
         "\xC3\xB1"
         "and",
         "||1024 bytes"},
        {"accented letter as written matches",
         "\xC3\x91"
         "AND\xC3\xBA",
         "si|si (0.9)|1024 bytes"},
        {"no row", "absent", "||1024 bytes"},
    };
    for (const Case& c : cases) {
        CatalogTree tree;
        // The first application, "quenvo", sits in the hidden category yet is still marked against
        // "Quenvo" at 1.2.
        fill(tree, {{"quenvo"}, {c.Key}});
        MarkInstalled(tree, kMarkInventory, '.');
        EXPECT_EQ(marks(tree), (std::vector<std::string>{"[cat]", "si|si (1.2)|1024 bytes", "[cat]",
                                                         c.Expected}))
            << c.What;
    }
}

TEST(MarkInstalledTest, SizesWithTheDecimalSeparatorAndAnEmptyInventory) {
    CatalogTree tree;
    // With ',' as separator, 1536 is 1.5 KB, written "1,5 KB". 1048576 stays "1024 KB" because a
    // unit is taken only above 1024 of it. 0 yields " bytes".
    fill(tree, {{"a", "1536"}, {"b", "52428800"}, {"c", "1048576"}, {"d", "1000"}, {"e", "0"}});
    MarkInstalled(tree, {}, ',');
    EXPECT_EQ(marks(tree), (std::vector<std::string>{"[cat]", "||1,5 KB", "[cat]", "||50 MB",
                                                     "||1024 KB", "||1000 bytes", "|| bytes"}));
}

TEST(MarkInstalledTest, ABadSizeStopsThePassThere) {
    CatalogTree tree;
    // Visiting order is the hidden "foo", then "viewer" with "12a", then the last entry, which the
    // throw leaves untouched.
    fill(tree, {{"foo", "10"}, {"viewer", "12a"}, {"viewer", "20"}});
    try {
        MarkInstalled(tree, kMarkInventory, '.');
        FAIL() << "no error";
    } catch (const InvalidIntegerError& error) {
        // The message quotes the bad text in Spanish.
        EXPECT_STREQ(error.what(), "\"12a\" no es un número entero válido");
    }
    // The failing entry was marked before its size was read; later ones were not visited.
    EXPECT_EQ(marks(tree), (std::vector<std::string>{"[cat]", "si|si (2.1)|10 bytes", "[cat]",
                                                     "si|si (2.1)|", "||"}));
}

TEST(MarkInstalledTest, SizesPast2GiBAreRead) {
    CatalogTree tree;
    // 3221225472 is 3 × 1073741824, so "3 GB". 5000000000 / 1073741824 ≈ 4.657, rounded to "4.66
    // GB".
    fill(tree, {{"a", "3221225472"}, {"b", "5000000000"}});
    MarkInstalled(tree, {}, '.');
    EXPECT_EQ(marks(tree), (std::vector<std::string>{"[cat]", "||3 GB", "[cat]", "||4.66 GB"}));
}

TEST(MarkInstalledTest, SizesOutsideTheIntegerRangeRaise) {
    // Each of these throws: empty text, 2^63 (one past the int64 maximum), a decimal, a leading
    // space and exponent form.
    for (const char* size : {"", "9223372036854775808", "1.5", " 1", "3e9"}) {
        CatalogTree tree;
        fill(tree, {{"a", size}});
        EXPECT_THROW(MarkInstalled(tree, {}, '.'), InvalidIntegerError) << size;
    }
}

TEST(FormatSizeTest, Thresholds) {
    // 1025/1024 ≈ 1.001 prints "1 KB" with trailing zeros dropped. 1034/1024 ≈ 1.0098 rounds to
    // "1.01 KB". 2147483647 is just under 2 GiB, yet rounds to "2 GB". Negatives stay in bytes.
    const std::vector<std::pair<std::int64_t, std::string>> cases = {
        {1000, "1000 bytes"},     {1024, "1024 bytes"},   {1025, "1 KB"},
        {1536, "1.5 KB"},         {1048576, "1024 KB"},   {52428800, "50 MB"},
        {1073741824 + 1, "1 GB"}, {3758096384, "3.5 GB"}, {1099511627776 * 2, "2 TB"},
        {1130, "1.1 KB"},         {1034, "1.01 KB"},      {0, " bytes"},
        {-5, "-5 bytes"},         {2147483647, "2 GB"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(FormatSize(bytes, '.'), text) << bytes;
    }
}

// Entries with Flag1 "0" count when LatestVersion differs as text from "1.2", including the older
// "1.1" and "1.2 " with its trailing space. Flag1 "00" and "1" do not count. In the mixed case q's
// Flag1 "1" excludes it, so r and s give 2.
TEST(CountStoreUpdatesTest, OneQuestionPerStoreEntryWithAnotherVersion) {
    struct Case {
        std::vector<MarkedApp> Apps;
        int Expected;
    };
    const std::vector<Case> cases = {
        {{{"q", "1", "0", "1.2"}}, 0},
        {{{"q", "1", "0", "1.3"}}, 1},
        {{{"q", "1", "0", "1.1"}}, 1},
        {{{"q", "1", "0", "1.2 "}}, 1},
        {{{"q", "1", "00", "1.3"}}, 0},
        {{{"q", "1", "1", "1.3"}, {"r", "1", "0", "2.0"}, {"s", "1", "0", "0.1"}}, 2},
        {{{"q", "1", "0", "1.2"}, {"r", "1", "0", "1.2"}}, 0},
    };
    for (const Case& c : cases) {
        CatalogTree tree;
        fill(tree, c.Apps);
        EXPECT_EQ(CountStoreUpdates(tree, "1.2"), c.Expected);
    }
}

} // namespace
} // namespace quenvo
