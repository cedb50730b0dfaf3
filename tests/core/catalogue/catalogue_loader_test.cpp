/*
 * Tests how LoadCatalogue turns a JSON document into a CatalogTree: categories at the top level,
 * applications below, and 13 positional values per application filling fixed entry fields. The
 * application helper builds these objects, and outline turns the tree into lines that can be
 * compared. The fixture keeps one tree and one CatalogueWalkState across several loads, so tests
 * can show that a load replaces what an earlier one left, even after a failure. Malformed values
 * stop the walk and leave a partial, collapsed tree, while documents that are not catalogues leave
 * it empty.
 */
#include "core/catalogue/catalogue_loader.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quenvo {
namespace {

// 13 string values of one application, the 13th the picture index.
std::string application(const std::string& tag, const std::string& image = "\"7\"",
                        const std::string& nameStem = "v") {
    // For example, application("b") gives {"v1":"b1",…,"v12":"b12","v13":"7"}. The image argument
    // is inserted as raw JSON, so callers pass quotes themselves or use null.
    std::string json = "{";
    for (int i = 1; i <= 12; ++i) {
        json += "\"" + nameStem + std::to_string(i) + "\":\"" + tag + std::to_string(i) + "\",";
    }
    return json + "\"" + nameStem + "13\":" + image + "}";
}

// One line per node in pre-order: level, name, and whether it is visible and expanded.
std::vector<std::string> outline(const CatalogTree& tree) {
    // Top-level nodes have level 0 and no dash, so an application under a category appears as
    // "-Store".
    std::vector<std::string> lines;
    tree.forEachNode([&lines](CatalogNode& node) {
        lines.push_back(std::string(static_cast<std::size_t>(node.level()), '-') + node.Entry.Name +
                        (node.visible() ? "" : " [hidden]") + (node.expanded() ? " [open]" : ""));
    });
    return lines;
}

class CatalogueLoaderTest : public test::SandboxTest {
  protected:
    // Every load rewrites the same sandbox file and loads it into the shared tree and state.
    void load(const std::string& json) {
        LoadCatalogue(tree, state, sandbox.write("bdzal12.json", json));
    }
    CatalogTree tree;
    CatalogueWalkState state;
};

TEST_F(CatalogueLoaderTest, TwoCategoriesOfTwoApplicationsFillEveryField) {
    load("{\"Sistema\":{\"Store\":" + application("s") + ",\"Tool\":" + application("t") +
         "},\"Redes\":{\"Browser\":" + application("b") + ",\"Mail\":" + application("m") + "}}");
    HideFirstCategory(tree);

    // Both categories are open after a full load, and HideFirstCategory only marks the first one
    // hidden.
    EXPECT_EQ(outline(tree), (std::vector<std::string>{"Sistema [hidden] [open]", "-Store", "-Tool",
                                                       "Redes [open]", "-Browser", "-Mail"}));
    const TCatalogEntry& browser = tree.topLevel()[1]->children()[0]->Entry;
    const std::vector<std::string> expected = {"b1", "b2", "b3", "b4",  "b5",  "b6",
                                               "b7", "b8", "b9", "b10", "b11", "b12"};
    // The twelve string values are stored in this field order, whatever their member names are.
    const std::vector<const std::string*> actual = {
        &browser.SearchName,    &browser.ExeName,     &browser.InstalledPath,
        &browser.LatestVersion, &browser.Description, &browser.DownloadSizeBytes,
        &browser.DownloadUrl,   &browser.Flag1,       &browser.Flag2,
        &browser.Flag3,         &browser.Flag4,       &browser.Flag5};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(*actual[i], expected[i]) << "value " << i + 1;
    }
    EXPECT_EQ(browser.ImageIndex, 7);
    // Columns that the document does not feed stay empty for applications.
    for (int column : {3, 4, 6, 10, 11, 12, 14, 15, 16, 17, 18, 19, 20, 21}) {
        EXPECT_EQ(*browser.field(column), "") << "column " << column;
    }
    const TCatalogEntry& category = tree.topLevel()[1]->Entry;
    // A category's record gets only its name in column 0.
    for (int column = 1; column < TCatalogEntry::kFieldCount; ++column) {
        EXPECT_EQ(*category.field(column), "") << "column " << column;
    }
    // A finished walk leaves the value counter at zero for the next load.
    EXPECT_EQ(state.ValueCounter, 0);
}

TEST_F(CatalogueLoaderTest, MemberNamesInsideAnApplicationDoNotMatter) {
    load("{\"C\":{\"A\":" + application("x", "\"3\"", "first") + "}}");
    // A copy is needed, because the second load replaces the tree that a reference would point
    // into.
    const TCatalogEntry first = tree.topLevel()[0]->children()[0]->Entry;
    load("{\"C\":{\"A\":" + application("x", "\"3\"", "other") + "}}");
    const TCatalogEntry& second = tree.topLevel()[0]->children()[0]->Entry;
    for (int column = 0; column < TCatalogEntry::kFieldCount; ++column) {
        EXPECT_EQ(*first.field(column), *second.field(column));
    }
    EXPECT_EQ(first.ImageIndex, second.ImageIndex);
}

// Every member of this category is itself an object, and there are exactly 13 of them, so the
// category is read as one application.
TEST_F(CatalogueLoaderTest, ACategoryOfExactlyThirteenApplicationsIsReadAsOne) {
    std::string category = "{";
    for (int i = 1; i <= 13; ++i) {
        category += "\"App" + std::to_string(i) +
                    "\":" + application("a" + std::to_string(i) + "_") + (i < 13 ? "," : "}");
    }
    load("{\"Hidden\":{},\"Thirteen\":" + category + "}");
    // Neither category gets child rows, and neither is open.
    EXPECT_EQ(outline(tree), (std::vector<std::string>{"Hidden", "Thirteen"}));
    // Each application's values went into the category's own record; the last one stays.
    EXPECT_EQ(tree.topLevel()[1]->Entry.SearchName, "a13_1");
    EXPECT_EQ(tree.topLevel()[1]->Entry.ImageIndex, 7);
}

TEST_F(CatalogueLoaderTest, AnApplicationOfOtherThanThirteenMembersGivesOneRowPerMember) {
    // Two members instead of 13, so each member becomes its own row beside "Short".
    load("{\"C\":{\"Short\":{\"x\":\"1\",\"y\":\"2\"}}}");
    EXPECT_EQ(outline(tree), (std::vector<std::string>{"C [open]", "-Short", "-x", "-y"}));
    EXPECT_EQ(tree.topLevel()[0]->children()[1]->Entry.SearchName, "1");
}

TEST_F(CatalogueLoaderTest, ScalarsAreTakenAsText) {
    struct Case {
        std::string json;
        std::string text;
    };
    // Scalars are kept as text. Booleans come out capitalised, and an integer larger than the
    // signed 64-bit range keeps all its digits.
    const std::vector<Case> cases = {
        {"\"texto ñ\"", "texto ñ"},
        {"52428800", "52428800"},
        {"-3", "-3"},
        {"1.5", "1.5"},
        {"true", "True"},
        {"false", "False"},
        {"18446744073709551615", "18446744073709551615"},
    };
    for (const Case& c : cases) {
        // Only the sixth value (DownloadSizeBytes) varies; the image index is a bare number, which
        // is also accepted.
        std::string app = "{";
        for (int i = 1; i <= 12; ++i) {
            app += "\"v" + std::to_string(i) + "\":" + (i == 6 ? c.json : "\"\"") + ",";
        }
        load("{\"C\":{\"A\":" + app + "\"v13\":7}}}");
        ASSERT_EQ(tree.nodeCount(), 2u) << c.json;
        EXPECT_EQ(tree.topLevel()[0]->children()[0]->Entry.DownloadSizeBytes, c.text) << c.json;
        EXPECT_EQ(tree.topLevel()[0]->children()[0]->Entry.ImageIndex, 7);
    }
}

TEST_F(CatalogueLoaderTest, UnreadableValuesStopTheWalkAndLeaveAPartialCollapsedTree) {
    struct Case {
        std::string image;
        std::string message;
    };
    // The three strings are empty, have a trailing letter, or are 2147483648, one past the 32-bit
    // signed maximum. null is refused with its own message.
    const std::vector<Case> cases = {
        {"\"\"", "\"\" no es un número entero válido"},
        {"\"7a\"", "\"7a\" no es un número entero válido"},
        {"\"2147483648\"", "\"2147483648\" no es un número entero válido"},
        {"null", "El catálogo tiene un valor nulo donde espera un texto o un número"},
    };
    for (const Case& c : cases) {
        try {
            load("{\"C\":{\"Good\":" + application("g") + ",\"Bad\":" + application("b", c.image) +
                 ",\"Never\":" + application("n") + "}}");
            ADD_FAILURE() << "no error for " << c.image;
        } catch (const std::exception& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
        // The walk stops at "Bad": "Never" is missing, and "C" stays closed.
        EXPECT_EQ(outline(tree), (std::vector<std::string>{"C", "-Good", "-Bad"})) << c.image;
        // Bad's first twelve values were already stored before its image index failed.
        EXPECT_EQ(tree.topLevel()[0]->children()[1]->Entry.Flag5, "b12");
    }
}

TEST_F(CatalogueLoaderTest, AFailedLoadDoesNotShiftTheNextOne) {
    // A failed load must not leave the counter mid-application; otherwise the next load would
    // start with its values shifted.
    EXPECT_ANY_THROW(load("{\"C\":{\"A\":" + application("a", "\"x\"") + "}}"));
    load("{\"C\":{\"A\":" + application("a", "\"4\"") + "}}");
    EXPECT_EQ(tree.topLevel()[0]->children()[0]->Entry.SearchName, "a1");
    EXPECT_EQ(tree.topLevel()[0]->children()[0]->Entry.ImageIndex, 4);
}

TEST_F(CatalogueLoaderTest, FilesThatHoldNoCatalogueGiveAnEmptyTree) {
    // Each of these is loaded right after a valid one, so an empty tree shows the old contents
    // were cleared.
    const std::vector<std::string> contents = {
        "",
        "<html><body>502 Bad Gateway</body></html>",
        "{\"C\":{\"A\":" + application("a").substr(0, 40),
        "[1,2,3]",
        "\"just text\"",
        "{\"C\":{}} trailing",
    };
    for (const std::string& content : contents) {
        load("{\"Old\":{}}");
        load(content);
        EXPECT_TRUE(tree.empty()) << content;
    }
    // A file that does not exist also gives an empty tree.
    LoadCatalogue(tree, state, sandbox.path("missing.json"));
    EXPECT_TRUE(tree.empty());
}

TEST_F(CatalogueLoaderTest, DuplicateNamesAndDocumentOrderAreKept) {
    // Duplicate keys and the order of keys in the document both survive, so "A" comes after "B".
    load("{\"B\":{\"z\":" + application("1") + ",\"a\":" + application("2") +
         "},\"A\":{\"z\":" + application("3") + ",\"z\":" + application("4") + "}}");
    EXPECT_EQ(outline(tree),
              (std::vector<std::string>{"B [open]", "-z", "-a", "A [open]", "-z", "-z"}));
    // The second "z" under A comes from application("4"), so its first value is "4" followed by
    // "1".
    EXPECT_EQ(tree.topLevel()[1]->children()[1]->Entry.SearchName, "41");
}

} // namespace
} // namespace quenvo
