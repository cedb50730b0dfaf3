/*
 * Drives the installed-programs window against a Wine registry file written into the sandbox
 * prefix, then checks its rows, its count label and the message boxes its search shows. The
 * fixture points WINEPREFIX at the sandbox before it makes the store. machine() writes the
 * uninstall keys, and names() and search() read the window back. The window takes the store, and
 * what it lists is the store's inventory, so each test writes the registry before it builds the
 * window.
 */
#include "app_instalados.h"
#include "support/qt/dialogs.h"
#include "support/qt/store_surroundings.h"
#include "support/sandbox.h"
#include "ui_app_instalados.h"

#include <QHeaderView>
#include <QTest>
#include <gtest/gtest.h>

namespace quenvo {
namespace {

// Prefix of an uninstall key's header line. Each backslash is doubled once for C++ and once more
// because the registry file escapes backslashes.
constexpr const char* kUninstall =
    "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\";

// One registry section. For entry("a", "\"DisplayName\"=\"Zip Tool\"") the text is the prefix,
// then a], a line break, the value line and a closing line break.
std::string entry(const std::string& key, const std::string& values) {
    return kUninstall + key + "]\n" + values + "\n";
}

class InstalledProgramsWindowTest : public test::SandboxTest {
  protected:
    // Replaces the whole system.reg with the header line and the given sections, so a test writes
    // all its keys in one call.
    void machine(const std::string& body) {
        sandbox.write("prefix/system.reg", "WINE REGISTRY Version 2\n\n" + body);
    }
    // The texts of the message boxes that a click on "Buscar" shows for `search`.
    std::vector<QString> search(TForm_app_instalados& window, const QString& searched) {
        window.ui().Edit1->setText(searched);
        // Made before the click so that the boxes the click opens are recorded and answered; every
        // box must offer only OK.
        test::DialogAnswerer answerer;
        QTest::mouseClick(window.ui().BitBtn1, Qt::LeftButton);
        std::vector<QString> texts;
        for (const test::SeenDialog& dialog : answerer.seen()) {
            texts.push_back(dialog.Text);
            EXPECT_EQ(dialog.Buttons, std::vector<QString>{"OK"});
        }
        return texts;
    }
    // Captions of the rows in display order, as the window reports them.
    std::vector<QString> names(TForm_app_instalados& window) {
        std::vector<QString> out;
        for (int i = 0; i < window.rowCount(); ++i) {
            out.push_back(QString::fromStdString(window.rowCaption(i)));
        }
        return out;
    }
    // Declared before store, so WINEPREFIX already points at the sandbox prefix when the store is
    // made.
    test::ScopedEnv prefix{"WINEPREFIX", sandbox.path("prefix")};
    std::unique_ptr<Store> store = test::MakeSandboxStore(sandbox);
};

TEST_F(InstalledProgramsWindowTest, ListsTheInventoryWithItsCount) {
    machine(entry("b", "\"DisplayName\"=\"foo Viewer\"\n\"Publisher\"=\"Foo Inc\"\n"
                       "\"DisplayVersion\"=\"2.1\"\n\"InstallDate\"=\"20240315\"\n"
                       "\"InstallLocation\"=\"C:\\\\Foo\"") +
            entry("a", "\"DisplayName\"=\"Zip Tool\"") + entry("c", "\"DisplayName\"=\"Alpha\""));
    // The store was made before machine() wrote the file, yet it lists the three keys, so the
    // registry is read no earlier than here.
    TForm_app_instalados window(*store);
    QTreeWidget* list = window.ui().lwInst;
    ASSERT_EQ(list->columnCount(), 5);
    const std::vector<std::pair<QString, int>> columns = {
        {"Name", 300}, {"Publisher", 200}, {"Version", 120}, {"InstallDate", 100}, {"Path", 450}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(list->headerItem()->text(i), columns[static_cast<std::size_t>(i)].first);
        EXPECT_EQ(list->columnWidth(i), columns[static_cast<std::size_t>(i)].second);
    }
    EXPECT_EQ(window.windowTitle(), "Installed applications");
    EXPECT_EQ(window.ui().Edit1->placeholderText(), "text to search");
    EXPECT_EQ(window.ui().Edit1->text(), "");
    EXPECT_EQ(window.ui().BitBtn1->text(), "Buscar");
    EXPECT_EQ(window.ui().Label1->text(), "Programas instalados: 3");
    // The keys are written out of name order, and rows come back sorted by name without regard to
    // case; plain ordering would put Zip Tool before foo Viewer.
    EXPECT_EQ(names(window), (std::vector<QString>{"Alpha", "foo Viewer", "Zip Tool"}));
    const QTreeWidgetItem* foo = list->topLevelItem(1);
    EXPECT_EQ(foo->text(1), "Foo Inc");
    // InstallDate 20240315 is shown day first as 15/03/2024, and the doubled backslash in the
    // location comes out as one.
    EXPECT_EQ(foo->text(3), "15/03/2024");
    EXPECT_EQ(foo->text(4), "C:\\Foo");
    EXPECT_EQ(window.rowVersion(1), "2.1");
    // Alpha has no Publisher, so its cell is an empty string.
    EXPECT_EQ(list->topLevelItem(0)->text(1), "");
    // Building the window does not show it.
    EXPECT_FALSE(window.isVisible());
    // What the window lists is the store's inventory, kept there as plain data.
    ASSERT_EQ(store->inventory().size(), 3u);
    EXPECT_EQ(store->inventory()[1].Name, "foo Viewer");
    EXPECT_EQ(store->inventory()[1].Version, "2.1");
}

TEST_F(InstalledProgramsWindowTest, Search) {
    // Key 3 spells its name with the registry's \x escapes, which must come out as the accented
    // name expected below.
    machine(entry("1", "\"DisplayName\"=\"Foo Viewer\"\n\"Publisher\"=\"Foo Inc\"\n"
                       "\"DisplayVersion\"=\"2.1\"\n\"InstallDate\"=\"20240315\"") +
            entry("2", "\"DisplayName\"=\"Photo Viewer\"\n\"DisplayVersion\"=\"9\"") +
            entry("3", "\"DisplayName\"=\"\\x00d1and\\x00fa\""));
    TForm_app_instalados window(*store);
    window.show();
    struct Case {
        QString Searched;
        std::vector<QString> Shown;
    };
    // Each case lists the box texts in order. A match shows one box: Encontrado, then the name,
    // publisher, version and date, with missing values as empty strings. PHOTO v shows that case
    // is ignored, and an empty search or one with no match shows no box.
    const std::vector<Case> cases = {
        {"view", {"Encontrado", "Foo Viewer", "Foo Inc", "2.1", "15/03/2024"}},
        {"PHOTO v", {"Encontrado", "Photo Viewer", "", "9", ""}},
        {QString::fromUtf8("\xC3\xB1"
                           "and"),
         {}},
        {QString::fromUtf8("\xC3\x91"
                           "AND"),
         {"Encontrado", QString::fromUtf8("Ñandú"), "", "", ""}},
        {"", {}},
        {"nothing like it", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(search(window, c.Searched), c.Shown) << c.Searched.toStdString();
    }
    // Searching leaves no row selected.
    EXPECT_EQ(window.ui().lwInst->selectedItems().size(), 0);
}

TEST_F(InstalledProgramsWindowTest, NoProgramsShowACountOfZero) {
    // No system.reg is written, so the inventory is empty.
    TForm_app_instalados window(*store);
    EXPECT_EQ(window.ui().Label1->text(), "Programas instalados: 0");
    EXPECT_TRUE(search(window, "a").empty());
}

TEST_F(InstalledProgramsWindowTest, AnErrorIsShownAndTheRowsReadBeforeItStay) {
    machine(entry("1", "\"DisplayName\"=\"Zeta\"") + entry("2", "\"DisplayName\"=\"Beta\"") +
            entry("3", "\"DisplayName\"=dword:00000001") + entry("4", "\"DisplayName\"=\"Alpha\""));
    // Created before the window so that the box raised while the window is built is caught.
    test::DialogAnswerer answerer;
    TForm_app_instalados window(*store);
    ASSERT_EQ(answerer.seen().size(), 1u);
    EXPECT_EQ(answerer.seen()[0].Text, "El valor del registro \"DisplayName\" no es de tipo texto");
    // Key 3 holds a dword, so reading stops there and Alpha is never listed. The two rows already
    // read stay in key order, unsorted, and the count label keeps its designer text.
    EXPECT_EQ(names(window), (std::vector<QString>{"Zeta", "Beta"}));
    EXPECT_EQ(window.ui().Label1->text(), "Label1");
}

} // namespace
} // namespace quenvo
