/*
 * Runs the whole program against the demo. Scripts in the source tree's demo folder build a Wine
 * prefix, the packages and a catalogue. A local HTTP server serves them, and QUENVO_CATALOG_URL
 * points the store at it. The test creates the global Form1 and Form2, waits for the catalogue to
 * load, clicks the select and install buttons, and waits until the application is terminating. It
 * then checks each job, the single closing dialog, the reconciled inventory and catalogue marks,
 * the portable files and their desktop shortcuts, and that the download folder is gone.
 */
#include "Unit1.h"
#include "Unit2.h"
#include "app_instalados.h"
#include "common/delay.h"
#include "common/gui_thread.h"
#include "install_runner.h"
#include "platform/folders.h"
#include "support/http_server.h"
#include "support/job_status_print.h"
#include "support/lnk_reader.h"
#include "support/qt/dialogs.h"
#include "support/qt/store_surroundings.h"
#include "support/run_capture.h"
#include "support/sandbox.h"
#include "ui_Unit1.h"

#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>
#include <httplib.h>
#include <optional>

namespace quenvo {
namespace {

namespace fs = std::filesystem;

// The whole road of the demo's applications, from the tick to the shortcut: the demo's
// own catalogue and packages served on 127.0.0.1, "Seleccionar todo", "Instalar
// Aplicaciones", downloads, installations, the closing question answered, the catalogue
// reconciled and the program ended.
TEST(EndToEnd, SelectAllInstallsEveryDemoApplication) {
    test::Sandbox sandbox;
    const fs::path demo = fs::path(QUENVO_SOURCE_DIR) / "demo";
    test::StoreSurroundings surroundings(sandbox);
    ASSERT_TRUE(
        test::RunAndCapture({"bash", (demo / "make-prefix.sh").string(), sandbox.path("prefix")}));
    ASSERT_TRUE(test::RunAndCapture(
        {"python3", (demo / "make-packages.py").string(), sandbox.path("www/packages")}));

    test::HttpServer server;
    ASSERT_TRUE(server.server().set_mount_point("/", sandbox.path("www")));
    server.start();
    // The catalogue is made only after the server starts, because its package links are built from
    // the server's base URL.
    ASSERT_TRUE(test::RunAndCapture({"python3", (demo / "make-catalog.py").string(),
                                     server.url("/"), sandbox.path("www/bdzal12.json")}));
    test::ScopedEnv catalogue("QUENVO_CATALOG_URL", server.url("/bdzal12.json"));

    using namespace std::chrono_literals;
    test::DialogAnswerer answerer;

    Form1 = new TForm1(surroundings.newStore());
    // A zero close wait and 10 ms pauses keep the installation part of the run short.
    Form2 = new TForm2(Form1->store(), nullptr, {.closeWait = 0ms, .installPauses = {10ms, 10ms}});
    Form1->show();
    // Both conditions poll the event loop for up to five seconds: first the first activation must
    // finish, then the label must report the loaded list.
    QTRY_VERIFY_WITH_TIMEOUT(!FirstActivation(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(Form1->ui().Label3->text() == "Lista de Programas Cargado !", 5000);
    QTest::qWait(700);
    // The inventory window and size are recorded now, so the reconciliation can be shown to reuse
    // the window and to read a larger inventory.
    const TForm_app_instalados* inventoryWindow = Form_app_instalados;
    const std::size_t inventoryBefore = Form1->store().inventory().size();

    Form1->ui().BitBtn7->click();
    // Only the first 30 characters are compared; the text after the opening parenthesis is not
    // checked.
    EXPECT_EQ(Form1->ui().Label3->text().left(30), "5 Aplicaciones Seleccionadas (");
    Form1->ui().BitBtn5->click();
    // The one-minute wait covers every download and installation plus the closing question.
    QTRY_VERIFY_WITH_TIMEOUT(ApplicationTerminating(), 60000);

    ASSERT_EQ(Form2->jobs().size(), 5u);
    for (const auto& job : Form2->jobs()) {
        EXPECT_EQ(job->Status, JobStatus::Succeeded)
            << job->SoftwareName << ": " << job->DownloadError;
        // The demo's hash list vouches for every package.
        EXPECT_EQ(job->CheckNote, "Suma SHA-256 verificada") << job->SoftwareName;
    }
    ASSERT_EQ(answerer.seen().size(), 1u);
    EXPECT_EQ(answerer.seen()[0].Title, "Information");

    // The setup programs recorded themselves; the fresh inventory marks them installed.
    // The inventory was read again, into the store; its window shows it and no other opened.
    EXPECT_EQ(Form_app_instalados, inventoryWindow);
    EXPECT_GT(Form1->store().inventory().size(), inventoryBefore);
    EXPECT_EQ(Form_app_instalados->rowCount(), static_cast<int>(Form1->store().inventory().size()));
    std::map<std::string, std::string> installed;
    Form1->catalogue().forEachNode(
        [&installed](CatalogNode& node) { installed[node.Entry.Name] = node.Entry.Installed; });
    EXPECT_EQ(installed["Editor Demo"], "si (3.0)");
    EXPECT_EQ(installed["Visor Demo"], "si (1.5)");
    EXPECT_EQ(installed["Calculadora Demo"], "si (4.2)");
    EXPECT_TRUE(Form1->ui().VST->isRowHidden(0, {}));

    const std::string drive = sandbox.path("prefix/drive_c");
    EXPECT_TRUE(fs::exists(drive + "/quenvo_portables/NotasPortable/NotasPortable.exe"));
    EXPECT_TRUE(fs::exists(drive + "/quenvo_portables/RelojPortable/RelojPortable.exe"));
    for (const std::string name : {"NotasPortable", "RelojPortable", "CalcPortable"}) {
        // Each shortcut is read back through the lnk reader, and the exact Windows paths that the
        // target and working folder must carry are compared.
        const auto link = test::ReadLinkWithLnkinfo(drive + "/users/demo/Desktop/" + name + ".lnk");
        ASSERT_TRUE(link) << name;
        EXPECT_EQ(link->localPath, "C:\\quenvo_portables\\" + name + "\\" + name + ".exe");
        EXPECT_EQ(link->workingDirectory, "C:\\quenvo_portables\\" + name);
    }
    // The close is expected to remove the download folder.
    EXPECT_FALSE(fs::exists(DownloadFolder()));

    delete Form2;
    delete Form1;
    Form2 = nullptr;
}

} // namespace
} // namespace quenvo
