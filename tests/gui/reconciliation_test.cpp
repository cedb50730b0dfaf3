/*
 * Checks the store's own update question and the start-up's marking of installed programs. The
 * question tests build a CatalogTree by hand and call CheckStoreUpdate. A scripted DialogAnswerer
 * replies to each dialog, and BrowserStub records which addresses were opened. The start-up tests
 * write a one-program Wine registry, serve a catalogue document through CatalogueServer and start
 * the store. They then read marks, sizes and dialogs from the global windows, and TearDown deletes
 * Form1.
 */
#include "Unit1.h"
#include "app_instalados.h"
#include "core/settings.h"
#include "platform/folders.h"
#include "reconciliation.h"
#include "support/catalogue_server.h"
#include "support/qt/dialogs.h"
#include "support/qt/store_surroundings.h"
#include "support/sandbox.h"
#include "ui_Unit1.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>

namespace quenvo {
namespace {

namespace fs = std::filesystem;

// Records the addresses the store asks the browser to open.
class BrowserStub : public QObject {
    Q_OBJECT
  public:
    // Sends every http and https address given to QDesktopServices::openUrl to the open slot, so
    // no browser starts. The slot is named by a string, which is why the class needs Q_OBJECT and
    // the moc include at the end of the file.
    BrowserStub() {
        QDesktopServices::setUrlHandler("https", this, "open");
        QDesktopServices::setUrlHandler("http", this, "open");
    }
    // The handlers are removed so that a later test cannot reach a destroyed stub.
    ~BrowserStub() override {
        QDesktopServices::unsetUrlHandler("https");
        QDesktopServices::unsetUrlHandler("http");
    }
    std::vector<QString> opened;
  public slots:
    void open(const QUrl& url) { opened.push_back(url.toString()); }
};

// An application of the catalogue document: search name, latest version, size, flag1.
std::string app(const std::string& search, const std::string& version, const std::string& size,
                const std::string& flag1) {
    // Fills v1 to v12 in order: v1 the search name, v4 the version, v6 the size in bytes, v8
    // flag1, and the rest fixed. For example, app("zipper", "4.5", "1536", "1") starts
    // {"v1":"zipper","v2":"x.exe", and ends with "v13":"1"}.
    const std::string values[12] = {search, "x.exe", "", version, "d", size, "http://127.0.0.1/x",
                                    flag1,  "",      "", "",      ""};
    std::string json = "{";
    for (int i = 0; i < 12; ++i) {
        json += "\"v" + std::to_string(i + 1) + "\":\"" + values[i] + "\",";
    }
    return json + "\"v13\":\"1\"}";
}

// Adds an entry under category with a flag1, a latest version and a one-byte size.
void addApplication(CatalogTree& tree, CatalogNode* category, const std::string& flag1,
                    const std::string& latestVersion) {
    CatalogNode* node = tree.addChild(category);
    node->Entry.Flag1 = flag1;
    node->Entry.LatestVersion = latestVersion;
    node->Entry.DownloadSizeBytes = "1";
}

TEST(StoreUpdateQuestionTest, OneQuestionPerStoreEntryWithAnotherVersion) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> Entries; // flag1, latest version
        QString Answer;
        std::size_t Questions;
        std::vector<QString> Opened;
    };
    const QString download = QString::fromUtf8(settings::kStoreDownloadUrl.data());
    const QString home = QString::fromUtf8(settings::kHomeUrl.data());
    // The cases spell out the rules. Only entries with flag1 "0" count, and each one whose latest
    // version differs from "1.2" asks once, even the older "1.1". An empty answer opens nothing,
    // just like Cancelar.
    const std::vector<Case> cases = {
        {{{"0", "1.2"}}, "Descargar", 0, {}},
        {{{"0", "1.3"}}, "Descargar", 1, {download}},
        {{{"0", "1.1"}}, "Visita mi WEB", 1, {home}},
        {{{"0", "2.0"}}, "Cancelar", 1, {}},
        {{{"0", "2.0"}}, "", 1, {}},
        {{{"1", "2.0"}, {"0", "1.2"}}, "Descargar", 0, {}},
        {{{"0", "1.3"}, {"2", "9"}, {"0", "0.9"}}, "Visita mi WEB", 2, {home, home}},
    };
    for (const Case& c : cases) {
        CatalogTree tree;
        // The entries sit under a hidden category, so the check is shown to look past what the
        // tree displays.
        CatalogNode* hidden = tree.addChild(nullptr);
        tree.setVisible(*hidden, false);
        for (const auto& [flag1, version] : c.Entries) {
            addApplication(tree, hidden, flag1, version);
        }
        BrowserStub browser;
        // Replies to every dialog with the case's button text and records each dialog it saw.
        test::DialogAnswerer answerer([&c](const test::SeenDialog&) { return c.Answer; });
        CheckStoreUpdate(tree, nullptr);
        ASSERT_EQ(answerer.seen().size(), c.Questions);
        for (const test::SeenDialog& dialog : answerer.seen()) {
            EXPECT_EQ(dialog.Title, "ACTUALIZACION DISPONIBLE");
            EXPECT_EQ(dialog.Text, "Nueva version de Quenvo Disponible !!");
            EXPECT_EQ(dialog.Buttons,
                      (std::vector<QString>{"Descargar", "Visita mi WEB", "Cancelar"}));
        }
        EXPECT_EQ(browser.opened, c.Opened);
    }
}

TEST(StoreUpdateQuestionTest, TheDialogHasNoIconAndCancelIsTheDefault) {
    CatalogTree tree;
    addApplication(tree, tree.addChild(nullptr), "0", "1.3");
    // Starts as Warning, so NoIcon can only have been read from the box.
    QMessageBox::Icon icon = QMessageBox::Warning;
    QString defaultButton;
    test::DialogAnswerer answerer([&](const test::SeenDialog&) {
        // The callback runs while the box is open, so the active modal widget is the question
        // itself.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        icon = box->icon();
        defaultButton = box->defaultButton()->text();
        return QString();
    });
    BrowserStub browser;
    CheckStoreUpdate(tree, nullptr);
    EXPECT_EQ(icon, QMessageBox::NoIcon);
    EXPECT_EQ(defaultButton, "Cancelar");
    EXPECT_TRUE(browser.opened.empty());
}

class ReconciliationStartupTest : public test::SandboxTest {
  protected:
    void SetUp() override {
        // One installed program, Zipper Deluxe 4.5, in Wine registry form. The loads below expect
        // the catalogue's zipper entry to be marked with it and notes to stay unmarked.
        sandbox.write("prefix/system.reg",
                      "WINE REGISTRY Version 2\n"
                      "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\z]\n"
                      "\"DisplayName\"=\"Zipper Deluxe\"\n\"DisplayVersion\"=\"4.5\"\n");
    }
    void TearDown() override { delete Form1; }
    void startStore() { test::StartStore(surroundings.newStore()); }
    const TCatalogEntry& entry(std::size_t category, std::size_t application) {
        // Category indices follow the catalogue document's order, with 0 for Quenvo and 1 for
        // Utilidades, and applications follow their order within it.
        return Form1->catalogue().topLevel()[category]->children()[application]->Entry;
    }

    test::StoreSurroundings surroundings{sandbox};
    test::CatalogueServer server;
};

TEST_F(ReconciliationStartupTest, TheLoadMarksInstalledApplicationsThenAsksAboutTheUpdate) {
    // Sizes are in bytes: 2048 shows as 2 KB, and 52428800 (50 × 1048576) shows as 50 MB. Version
    // 1.3 differs from the store's, so the start-up ends with one update question.
    server.body = "{\"Quenvo\":{\"Quenvo\":" + app("quenvo", "1.3", "2048", "0") +
                  "},\"Utilidades\":{\"Zipper\":" + app("zipper", "4.5", "1536", "1") +
                  ",\"Notes\":" + app("notes", "1.0", "52428800", "1") + "}}";
    BrowserStub browser;
    test::DialogAnswerer answerer([](const test::SeenDialog&) { return QString("Descargar"); });
    startStore();
    ASSERT_EQ(answerer.seen().size(), 1u);
    EXPECT_EQ(answerer.seen()[0].Title, "ACTUALIZACION DISPONIBLE");
    EXPECT_EQ(browser.opened,
              std::vector<QString>{QString::fromUtf8(settings::kStoreDownloadUrl.data())});
    // A single row, for the only program in the fake registry.
    EXPECT_EQ(Form_app_instalados->rowCount(), 1);
    EXPECT_EQ(entry(1, 0).IsInstalled, "si");
    EXPECT_EQ(entry(1, 0).Installed, "si (4.5)");
    EXPECT_EQ(entry(1, 1).IsInstalled, "");
    EXPECT_EQ(entry(0, 0).DownloadSize, "2 KB");
    EXPECT_EQ(entry(1, 1).DownloadSize, "50 MB");
}

TEST_F(ReconciliationStartupTest, ACatalogueWithA3GBApplicationLoadsMarksAndSums) {
    // 3221225472 is 3 × 1073741824 and shows as 3 GB, while exactly 1073741824 stays 1024 MB. At
    // version 1.2 no question is asked.
    server.body = "{\"Quenvo\":{\"Quenvo\":" + app("quenvo", "1.2", "2048", "0") +
                  "},\"Utilidades\":{\"Zipper\":" + app("zipper", "4.5", "3221225472", "1") +
                  ",\"Notes\":" + app("notes", "1.0", "1073741824", "1") + "}}";
    test::DialogAnswerer answerer;
    startStore();
    EXPECT_TRUE(answerer.seen().empty());
    EXPECT_EQ(entry(1, 0).Installed, "si (4.5)");
    EXPECT_EQ(entry(1, 0).DownloadSize, "3 GB");
    EXPECT_EQ(entry(1, 1).DownloadSize, "1024 MB");
    Form1->ui().BitBtn7->click();
    // The label sums both selected sizes, 3 GB plus 1 GB.
    EXPECT_EQ(Form1->ui().Label3->text(), "2 Aplicaciones Seleccionadas (4 GB)");
}

TEST_F(ReconciliationStartupTest, ABadSizeStopsTheLoadBeforeTheQuestion) {
    // "big" is not a whole number. The only dialog is that error, even though version 1.3 would
    // otherwise draw the update question.
    server.body = "{\"Quenvo\":{\"Quenvo\":" + app("quenvo", "1.3", "big", "0") + "}}";
    test::DialogAnswerer answerer;
    startStore();
    ASSERT_EQ(answerer.seen().size(), 1u);
    EXPECT_EQ(answerer.seen()[0].Text, "\"big\" no es un número entero válido");
}

} // namespace
} // namespace quenvo

#include "reconciliation_test.moc"
