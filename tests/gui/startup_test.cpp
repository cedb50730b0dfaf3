/*
 * Runs the whole start-up of the store window against a sandbox folder, a local catalogue server
 * and scripted dialogs. Each test may change the server before calling startStore. startStore
 * builds a store from the sandbox surroundings and passes it to StartStore. The tests then read
 * the global windows it leaves, and TearDown deletes Form1. They cover a first good load, the
 * window's look, reactivation, failed or bad fetches, a prefix leading outside itself, an unusable
 * download folder and the folder's removal on close.
 */
#include "Unit1.h"
#include "app_instalados.h"
#include "mi_about.h"
#include "platform/folders.h"
#include "support/catalogue_server.h"
#include "support/qt/dialogs.h"
#include "support/qt/store_surroundings.h"
#include "support/sandbox.h"
#include "ui_Unit1.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTreeView>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace quenvo {
namespace {

namespace fs = std::filesystem;

// Every field from v1 to v12 holds the name, except v6, the size, which is 1024 bytes.
std::string app(const std::string& name) {
    std::string json = "{";
    for (int i = 1; i <= 12; ++i) {
        json += "\"v" + std::to_string(i) + "\":\"" + (i == 6 ? "1024" : name) + "\",";
    }
    return json + "\"v13\":\"1\"}";
}

// Two categories: Quenvo first, then Utilidades with Zipper before Notes. The load hides the first
// category.
const std::string kCatalogue = "{\"Quenvo\":{\"Quenvo\":" + app("q") +
                               "},\"Utilidades\":{\"Zipper\":" + app("z") +
                               ",\"Notes\":" + app("n") + "}}";

class StartupTest : public test::SandboxTest {
  protected:
    void SetUp() override { server.body = kCatalogue; }
    void TearDown() override { delete Form1; }

    void startStore() { test::StartStore(surroundings.newStore()); }
    QLabel* label3() { return Form1->ui().Label3; }

    test::StoreSurroundings surroundings{sandbox};
    test::CatalogueServer server;
};

TEST_F(StartupTest, LoadsTheCatalogueWithTheFirstCategoryHidden) {
    startStore();
    EXPECT_EQ(Form1->windowTitle(), "Quenvo 1.2 - Instala Aplicaciones Automaticamente");
    EXPECT_EQ(Form1->centralWidget()->size(), QSize(851, 673));
    EXPECT_EQ(label3()->text(), "Lista de Programas Cargado !");
    // The fetched document is stored byte for byte.
    EXPECT_EQ(test::ReadFile(sandbox.path("program/bdzal12.json")), kCatalogue);
    // The run's own folder below the shared one: 16 random hex digits.
    const std::string shared = sandbox.path("tmp") + "/filesdw_007/";
    // Sixteen digits plus the trailing slash make the 17 extra characters, e.g. shared +
    // "0123456789abcdef/".
    ASSERT_EQ(DownloadFolder().size(), shared.size() + 17) << DownloadFolder();
    EXPECT_TRUE(DownloadFolder().starts_with(shared)) << DownloadFolder();
    // The first non-hex character after the shared part is the final slash, so all 16 characters
    // before it are hex digits.
    EXPECT_EQ(DownloadFolder().find_first_not_of("0123456789abcdef", shared.size()),
              DownloadFolder().size() - 1)
        << DownloadFolder();
    EXPECT_TRUE(DownloadFolder().ends_with("/"));
    EXPECT_TRUE(fs::is_directory(DownloadFolder()));
    // Only the owner may read, write or enter the run's folder.
    EXPECT_EQ(fs::status(DownloadFolder()).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_TRUE(fs::is_directory(sandbox.path("prefix/drive_c/quenvo_portables")));
    EXPECT_EQ(StoreVersion(), "1.2");
    EXPECT_NE(Form_app_instalados, nullptr);
    EXPECT_NE(Form_about, nullptr);

    QTreeView* view = Form1->ui().VST;
    const QAbstractItemModel* model = view->model();
    ASSERT_EQ(model->rowCount(), 2);
    // Quenvo is loaded but hidden; Utilidades shows expanded.
    EXPECT_TRUE(view->isRowHidden(0, {}));
    EXPECT_FALSE(view->isRowHidden(1, {}));
    const QModelIndex utilidades = model->index(1, 0);
    EXPECT_TRUE(view->isExpanded(utilidades));
    EXPECT_EQ(model->data(utilidades).toString(), "Utilidades");
    // Children keep the document's order, so Notes, second in it, is row 1. Its column 2 shows one
    // of the fields that app filled with "n".
    EXPECT_EQ(model->data(model->index(1, 0, utilidades)).toString(), "Notes");
    EXPECT_EQ(model->data(model->index(1, 2, utilidades)).toString(), "n");
    // Applications start unchecked.
    EXPECT_EQ(model->data(model->index(0, 0, utilidades), Qt::CheckStateRole), Qt::Unchecked);
}

TEST_F(StartupTest, TheMainWindowOpensCentredOnTheDesktop) {
    startStore();
    const QPoint desktopCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    const QPoint windowCentre = Form1->frameGeometry().center();
    // Up to 2 pixels of Manhattan distance allow for rounding of the centred position.
    EXPECT_LE((windowCentre - desktopCentre).manhattanLength(), 2)
        << windowCentre.x() << "," << windowCentre.y();
}

TEST_F(StartupTest, TheIntroductionAndTheInstallCommandLookAsDesigned) {
    startStore();
    // Both are designed with a type height of 13, as "Cerrar" is.
    EXPECT_EQ(Form1->ui().Label2->font().pixelSize(), Form1->ui().BitBtn6->font().pixelSize());
    // QFont::pixelSize returns -1 for a font sized in points. A positive value therefore shows
    // both fonts were set in pixels, not both left unset.
    EXPECT_GT(Form1->ui().Label2->font().pixelSize(), 0);
    EXPECT_FALSE(Form1->ui().BitBtn5->isDefault());
    EXPECT_FALSE(Form1->ui().BitBtn5->autoDefault());
}

TEST_F(StartupTest, ALaterActivationDoesNotReload) {
    startStore();
    // Empty the stored catalogue: a reload would show an empty tree.
    sandbox.write("program/bdzal12.json", "");
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    QTest::qWait(50);
    QApplication::setActiveWindow(Form1);
    // The 700 ms wait gives any reload triggered by activation time to finish before the rows are
    // counted.
    QTest::qWait(700);
    EXPECT_EQ(Form1->ui().VST->model()->rowCount(), 2);
}

TEST_F(StartupTest, AFailedFirstFetchShowsOneErrorAndAnEmptyTree) {
    // The first fetch fails, so there is no stored catalogue to fall back on.
    server.status = 404;
    test::DialogAnswerer answerer;
    startStore();
    ASSERT_EQ(answerer.seen().size(), 1u);
    EXPECT_TRUE(answerer.seen()[0].Text.startsWith("Respuesta inesperada del servidor"))
        << answerer.seen()[0].Text.toStdString();
    EXPECT_TRUE(answerer.seen()[0].Text.contains("404"));
    EXPECT_EQ(Form1->ui().VST->model()->rowCount(), 0);
    // A failed fetch stores nothing, yet the other windows are still created.
    EXPECT_FALSE(fs::exists(sandbox.path("program/bdzal12.json")));
    EXPECT_EQ(label3()->text(), "Lista de Programas Cargado !");
    EXPECT_NE(Form_app_instalados, nullptr);
    EXPECT_NE(Form_about, nullptr);
}

#ifndef _WIN32
// Windows has no prefix: its drive C is the machine's own.
TEST_F(StartupTest, APrefixWhoseDriveCLeadsElsewhereIsLeftAloneFromTheStart) {
    const std::string prefix = sandbox.path("prefix");
    const std::string outside = sandbox.path("outside");
    fs::create_directories(outside);
    // drive_c is replaced by a link to a folder outside the prefix.
    fs::remove_all(prefix + "/drive_c");
    fs::create_directory_symlink(outside, prefix + "/drive_c");
    test::DialogAnswerer answerer;
    startStore();
    ASSERT_EQ(answerer.seen().size(), 1u);
    EXPECT_EQ(answerer.seen()[0].Text.toStdString(),
              "Quenvo no trabaja en esta carpeta de Wine: «" + prefix + "/drive_c» lleva a «" +
                  outside + "», fuera de la carpeta de Wine «" + prefix + "».");
    // No portable-programs folder where the link leads, and no catalogue fetched.
    EXPECT_TRUE(fs::is_empty(outside));
    EXPECT_FALSE(fs::exists(sandbox.path("program/bdzal12.json")));
    EXPECT_NE(Form_app_instalados, nullptr);
}
#endif

TEST_F(StartupTest, AFailedFetchAfterAGoodOneShowsTheLastGoodCatalogue) {
    startStore();
    const std::string stored = sandbox.path("program/bdzal12.json");
    ASSERT_EQ(test::ReadFile(stored), kCatalogue);
    struct Failure {
        const char* name;
        std::function<void()> arrange;
        const char* mentions;
    };
    // Held in an optional so the variable stays set from arrange until the end of the loop turn,
    // when reset restores it.
    std::optional<test::ScopedEnv> unreachable;
    const std::vector<Failure> failures = {
        {"cut off half-way", [this] { server.cutHalfWay = true; }, "No se pudo descargar"},
        {"unreachable",
         [&unreachable] {
             unreachable.emplace("QUENVO_CATALOG_URL",
                                 "http://127.0.0.1:" + std::to_string(test::ClosedPort()) +
                                     "/bdzal12.json");
         },
         "No se pudo descargar"},
        {"404", [this] { server.status = 404; }, "código 404"},
    };
    for (const Failure& failure : failures) {
        // Each turn destroys the window and starts a new store with a freshly reset server.
        delete Form1;
        server.cutHalfWay = false;
        server.status = 200;
        // A good fetch of this body would overwrite the stored catalogue with a single category.
        // The file and row checks below would then fail.
        server.body = "{\"Otro\":{}}";
        failure.arrange();
        test::DialogAnswerer answerer;
        startStore();
        ASSERT_EQ(answerer.seen().size(), 1u) << failure.name;
        // The message has two lines: the failure's cause, then a note that the last downloaded
        // catalogue is shown.
        const QStringList lines = answerer.seen()[0].Text.split('\n');
        ASSERT_EQ(lines.size(), 2) << failure.name;
        EXPECT_TRUE(lines[0].contains(failure.mentions)) << lines[0].toStdString();
        EXPECT_TRUE(lines[1].startsWith("Se muestra el último catálogo descargado ("))
            << lines[1].toStdString();
        EXPECT_EQ(test::ReadFile(stored), kCatalogue) << failure.name;
        ASSERT_EQ(Form1->ui().VST->model()->rowCount(), 2) << failure.name;
        EXPECT_EQ(Form1->ui().VST->model()->data(Form1->ui().VST->model()->index(1, 0)),
                  "Utilidades");
        unreachable.reset();
    }
}

TEST_F(StartupTest, ABadValueIsShownAndTheTreeStaysPartial) {
    // The second category holds a null where a field value is expected.
    server.body = "{\"Quenvo\":{\"Quenvo\":" + app("q") + "},\"Bad\":{\"A\":{\"x\":null}}}";
    test::DialogAnswerer answerer;
    startStore();
    ASSERT_EQ(answerer.seen().size(), 1u);
    EXPECT_EQ(answerer.seen()[0].Text,
              "El catálogo tiene un valor nulo donde espera un texto o un número");
    // The walk stopped before the first category could be hidden.
    EXPECT_FALSE(Form1->ui().VST->isRowHidden(0, {}));
}

// A download folder that cannot be used is shown at start-up; the catalogue still loads, and
// the hand-off refuses to install into no folder at all.
TEST_F(StartupTest, ADownloadFolderThatCannotBeUsedIsShownAndNothingIsInstalled) {
    const std::string missing = sandbox.path("sin carpeta");
    // TEMP points at a folder that does not exist, so the download folder cannot be made under it.
    const test::ScopedEnv temp("TEMP", missing);
    test::DialogAnswerer answerer;
    startStore();
    const std::string reason = "No se pudo crear la carpeta de descargas en \xc2\xab" + missing +
                               platform::pathSeparator() +
                               "filesdw_007\xc2\xbb; no se descarga nada.";
    ASSERT_EQ(answerer.seen().size(), 1u);
    EXPECT_EQ(answerer.seen()[0].Text.toStdString(), reason);
    EXPECT_EQ(DownloadFolder(), "");
    EXPECT_EQ(label3()->text(), "Lista de Programas Cargado !");

    // BitBtn5 starts the hand-off, which must stop with the same reason rather than go on without
    // a download folder.
    Form1->ui().BitBtn5->click();
    // The refusal may come after the click returns, so the test waits up to 3 seconds for the
    // second dialog.
    QTRY_COMPARE_WITH_TIMEOUT(answerer.seen().size(), std::size_t{2}, 3000);
    EXPECT_EQ(answerer.seen()[1].Text.toStdString(), reason);
    EXPECT_TRUE(Form1->isVisible()) << "the hand-off went on";
    EXPECT_FALSE(fs::exists(missing));
}

TEST_F(StartupTest, ClosingRemovesTheDownloadFolder) {
    startStore();
    // A nested folder with a file is placed inside the run folder, so the removal has to be
    // recursive.
    fs::create_directories(DownloadFolder() + "sub");
    std::ofstream(DownloadFolder() + "sub/setup.exe") << "MZ";
    Form1->close();
    // Closing removes the shared filesdw_007 folder itself, not only the run's folder, but leaves
    // the temporary folder above it.
    EXPECT_FALSE(fs::exists(sandbox.path("tmp/filesdw_007")));
    EXPECT_TRUE(fs::exists(sandbox.path("tmp")));
}

} // namespace
} // namespace quenvo
