// Selection files: the strict reader, the writer read back, and finding a selection's
// applications in a catalogue (file names compared as Windows does, "name" choosing
// between applications that share a file name).
#include "core/catalogue/check_tracking.h"
#include "core/catalogue/selection_file.h"
#include "core/catalogue/selection_summary.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quenvo {
namespace {

// One application row for the test catalogue, Installed becoming the "si" marker.
struct App {
    std::string Name;
    std::string File;
    bool Installed = false;
};

// The store's own hidden category first ("Quenvo", with a file name that other
// applications also use), then two categories of applications.
class Catalogue {
  public:
    // Layout by index: 0 is the hidden store category; 1 holds Editor, Compresor and Quenvo
    // Portable; 2 holds Reproductor and Sonido. "setup.exe" and "quenvo_setup.exe" are each used
    // by two applications.
    Catalogue() {
        CatalogNode* store = tree.addChild(nullptr);
        store->Entry.Name = "Quenvo";
        add(store, {"Quenvo", "quenvo_setup.exe"});
        tree.setVisible(*store, false);
        CatalogNode* tools = tree.addChild(nullptr);
        tools->Entry.Name = "Utilidades";
        add(tools, {"Editor", "Editor_Setup.exe", true});
        add(tools, {"Compresor", "setup.exe"});
        add(tools, {"Quenvo Portable", "quenvo_setup.exe"});
        CatalogNode* media = tree.addChild(nullptr);
        media->Entry.Name = "Multimedia";
        add(media, {"Reproductor", "setup.exe", true});
        add(media, {"Sonido", "sonido.msi"});
        tree.expandAll();
    }

    // Uses at(), so a wrong index throws instead of reading past the end.
    CatalogNode& app(std::size_t category, std::size_t row) {
        return *tree.topLevel().at(category)->children().at(row);
    }

    CatalogTree tree;

  private:
    void add(CatalogNode* category, const App& app) {
        TCatalogEntry& entry = tree.addChild(category)->Entry;
        entry.Name = app.Name;
        entry.ExeName = app.File;
        entry.IsInstalled = app.Installed ? "si" : "";
    }
};

std::vector<std::string> names(const std::vector<CatalogNode*>& nodes) {
    std::vector<std::string> result;
    for (const CatalogNode* node : nodes) {
        result.push_back(node->Entry.Name);
    }
    return result;
}

// Wraps an applications value in a valid header, so only the list is under test.
std::string document(const std::string& applications) {
    return R"({"format": "quenvo-selection", "version": 1, "applications": )" + applications + "}";
}

// Entries keep the file's order; a missing "name" gives an empty string, and unknown members are
// skipped.
TEST(SelectionFileTest, ReadsEntriesInOrderAndIgnoresOtherMembers) {
    const std::vector<SelectionEntry> entries = ParseSelection(
        R"({"version": 1, "comment": "x", "format": "quenvo-selection", "applications": [
             {"file": "editor_setup.exe", "name": "Editor", "note": 3},
             {"file": "sonido.msi"}]})");
    ASSERT_EQ(entries.size(), 2U);
    EXPECT_EQ(entries[0].file, "editor_setup.exe");
    EXPECT_EQ(entries[0].name, "Editor");
    EXPECT_EQ(entries[1].file, "sonido.msi");
    EXPECT_EQ(entries[1].name, "");
}

TEST(SelectionFileTest, RefusesWhatIsNotASelectionWithAClearMessage) {
    struct Case {
        std::string json;
        std::string message;
    };
    // Each case breaks one rule, and the check needs only a fragment of the message; a string
    // version is quoted back as written.
    const std::vector<Case> cases = {
        {"{\"format\": ", "no es JSON válido"},
        {"[]", "no es un objeto JSON"},
        {R"({"version": 1, "applications": []})", "\"format\": \"quenvo-selection\""},
        {R"({"format": "quenvo-state", "version": 1, "applications": []})",
         "no es una selección de Quenvo"},
        {R"({"format": "quenvo-selection", "applications": []})", "no indica su versión"},
        {R"({"format": "quenvo-selection", "version": 2, "applications": []})",
         "es de la versión 2, y esta versión de Quenvo lee la versión 1"},
        {R"({"format": "quenvo-selection", "version": "1", "applications": []})",
         "es de la versión \"1\""},
        {R"({"format": "quenvo-selection", "version": 1})", "no tiene la lista de aplicaciones"},
        {R"({"format": "quenvo-selection", "version": 1, "applications": {}})",
         "no tiene la lista de aplicaciones"},
        {document(R"([{"file": "a.exe"}, "b.exe"])"),
         "La aplicación 2 de la selección no es un objeto"},
        {document(R"([{"name": "A"}])"), "La aplicación 1 de la selección no tiene «file»"},
        {document(R"([{"file": 7}])"), "tiene un «file» que no es un texto"},
        {document(R"([{"file": null}])"), "tiene un «file» que no es un texto"},
        {document(R"([{"file": ""}])"), "tiene un «file» vacío"},
        {document(R"([{"file": "a.exe", "name": ["A"]}])"), "tiene un «name» que no es un texto"},
    };
    for (const Case& c : cases) {
        try {
            ParseSelection(c.json);
            ADD_FAILURE() << "accepted: " << c.json;
        } catch (const SelectionFileError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos)
                << c.json << "\n  said: " << error.what();
        }
    }
}

TEST(SelectionFileTest, WritesWhatItReadsBackWithTextThatNeedsEscaping) {
    test::Sandbox sandbox;
    // Quotes, a backslash and non-ASCII text must survive writing and reading back.
    const std::vector<SelectionEntry> entries = {{"ñandú \"beta\".exe", "Ñandú\\Pro"},
                                                 {"setup.exe", "Reproductor"}};
    const std::string path = sandbox.path("elegidas.json");
    ASSERT_TRUE(WriteSelectionFile(path, entries));
    const std::vector<SelectionEntry> read = ReadSelectionFile(path);
    ASSERT_EQ(read.size(), 2U);
    EXPECT_EQ(read[0].file, entries[0].file);
    EXPECT_EQ(read[0].name, entries[0].name);
    EXPECT_EQ(read[1].file, "setup.exe");
    // The exact layout of an empty selection, which also parses back to no entries.
    EXPECT_EQ(SelectionJson({}), "{\n  \"format\": \"quenvo-selection\",\n  \"version\": 1,\n"
                                 "  \"applications\": []\n}\n");
    EXPECT_TRUE(ParseSelection(SelectionJson({})).empty());
}

TEST(SelectionFileTest, AFileThatCannotBeReadIsNamed) {
    test::Sandbox sandbox;
    try {
        ReadSelectionFile(sandbox.path("falta.json"));
        ADD_FAILURE() << "read a missing file";
    } catch (const SelectionFileError& error) {
        // The message for a missing file includes its path.
        EXPECT_NE(std::string(error.what()).find("falta.json"), std::string::npos) << error.what();
    }
    sandbox.write("vacia.json", "");
    EXPECT_THROW(ReadSelectionFile(sandbox.path("vacia.json")), SelectionFileError);
}

TEST(SelectionResolutionTest, FindsApplicationsByFileNameInTheSelectionsOrderEachOnce) {
    Catalogue catalogue;
    // File names match without regard to case, and "SONIDO.MSI" and "sonido.msi" give one result,
    // in the position of the first. A file used by one shown application is found even when the
    // name differs.
    const SelectionResolution resolution = ResolveSelection(
        catalogue.tree,
        {{"SONIDO.MSI", ""}, {"editor_setup.exe", "Otro nombre"}, {"sonido.msi", "Sonido"}});
    EXPECT_TRUE(resolution.complete());
    EXPECT_EQ(names(resolution.applications), (std::vector<std::string>{"Sonido", "Editor"}));
}

TEST(SelectionResolutionTest, TheNameChoosesBetweenApplicationsThatShareAFileName) {
    Catalogue catalogue;
    // Both entries use setup.exe; each name picks one of its two applications.
    const SelectionResolution resolution = ResolveSelection(
        catalogue.tree, {{"Setup.exe", "Reproductor"}, {"setup.exe", "Compresor"}});
    EXPECT_TRUE(resolution.complete());
    EXPECT_EQ(names(resolution.applications),
              (std::vector<std::string>{"Reproductor", "Compresor"}));
}

TEST(SelectionResolutionTest, AnUndecidedSharedFileNameIsAmbiguousOnce) {
    Catalogue catalogue;
    // Both setup.exe entries stay unresolved, and the file is reported once in its first spelling;
    // sonido.msi is still found.
    const SelectionResolution resolution = ResolveSelection(
        catalogue.tree, {{"setup.exe", ""}, {"SETUP.EXE", "Nadie"}, {"sonido.msi", ""}});
    EXPECT_FALSE(resolution.complete());
    EXPECT_EQ(resolution.ambiguous, (std::vector<std::string>{"setup.exe"}));
    EXPECT_EQ(names(resolution.applications), (std::vector<std::string>{"Sonido"}));
    EXPECT_EQ(SelectionProblemLines(resolution),
              (std::vector<std::string>{"Varias aplicaciones del catálogo usan el archivo "
                                        "«setup.exe»: indique cuál con su nombre («name»)."}));
}

TEST(SelectionResolutionTest, HiddenApplicationsAreUnknownAndNamedInTheMessage) {
    Catalogue catalogue;
    // The store's own entry is hidden: its file name reaches only the shown application.
    SelectionResolution resolution = ResolveSelection(
        catalogue.tree, {{"quenvo_setup.exe", "Quenvo"}, {"falta.exe", ""}, {"otra.zip", "Otra"}});
    EXPECT_EQ(names(resolution.applications), (std::vector<std::string>{"Quenvo Portable"}));
    ASSERT_EQ(resolution.unknown.size(), 2U);
    EXPECT_EQ(resolution.unknown[1].name, "Otra");
    EXPECT_EQ(SelectionProblemLines(resolution),
              (std::vector<std::string>{
                  "La selección nombra archivos que el catálogo no ofrece: falta.exe, otra.zip"}));

    // Hiding the last application that uses quenvo_setup.exe makes the file unknown.
    catalogue.tree.setVisible(catalogue.app(1, 2), false);
    resolution = ResolveSelection(catalogue.tree, {{"quenvo_setup.exe", ""}});
    EXPECT_TRUE(resolution.applications.empty());
    EXPECT_EQ(resolution.unknown.size(), 1U);
}

TEST(SelectionResolutionTest, TheExportHoldsTheOfferedApplicationsMarkedInstalled) {
    Catalogue catalogue;
    // Only Editor and Reproductor are marked installed; each is exported with its file and name,
    // in tree order.
    const std::vector<SelectionEntry> exported = SelectionOf(InstalledApplications(catalogue.tree));
    ASSERT_EQ(exported.size(), 2U);
    EXPECT_EQ(exported[0].file, "Editor_Setup.exe");
    EXPECT_EQ(exported[0].name, "Editor");
    EXPECT_EQ(exported[1].file, "setup.exe");
    EXPECT_EQ(exported[1].name, "Reproductor");
    // Read back, the export finds the same applications, also where file names are shared.
    EXPECT_EQ(names(ResolveSelection(catalogue.tree, exported).applications),
              (std::vector<std::string>{"Editor", "Reproductor"}));
}

TEST(SelectionResolutionTest, TickingASelectionTicksExactlyItsApplicationsAndShowsThem) {
    Catalogue catalogue;
    CheckAll(catalogue.tree);
    catalogue.tree.collapseAll();
    // Everything starts ticked and collapsed. Afterwards only the two given applications are
    // ticked, including the hidden store entry being unticked. They are listed in tree order, and
    // they show up in ChosenApplications even though every category was collapsed before.
    TickExactly(catalogue.tree, {&catalogue.app(2, 1), &catalogue.app(1, 0)});
    EXPECT_EQ(names(ChosenApplications(catalogue.tree)),
              (std::vector<std::string>{"Editor", "Sonido"}));
    EXPECT_EQ(catalogue.tree.topLevel()[1]->checkState(), CheckState::Mixed);
    EXPECT_EQ(catalogue.tree.topLevel()[0]->checkState(), CheckState::Unchecked);
    EXPECT_EQ(catalogue.app(0, 0).checkState(), CheckState::Unchecked);
}

} // namespace
} // namespace quenvo
