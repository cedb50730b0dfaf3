// The window's whole road with installers that real tools build: NSIS installers that
// makensis makes (kind "1" with "/S") and a Windows Installer package that wixl makes (kind
// "2"), served on 127.0.0.1 and installed into a real Wine prefix through the main window's
// "Seleccionar todo" and "Instalar Aplicaciones", the installer window, the closing question
// and the reconciliation that marks them installed from the registry.
#include "Unit1.h"
#include "Unit2.h"
#include "common/delay.h"
#include "common/gui_thread.h"
#include "support/http_server.h"
#include "support/job_status_print.h"
#include "support/nsis_installers.h"
#include "support/qt/dialogs.h"
#include "support/qt/store_surroundings.h"
#include "support/sandbox.h"
#include "support/wine.h"
#include "ui_Unit1.h"

#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>
#include <httplib.h>
#include <map>

namespace quenvo {
namespace {

namespace fs = std::filesystem;

// One catalogue application of 13 values, served from /packages/.
std::string Application(const std::string& name, const std::string& file,
                        const std::string& version, const std::string& kind,
                        const std::string& switches, const std::string& base) {
    const std::vector<std::string> values = {
        name, file,     "", version, "Prueba", "64", base + "packages/" + file,
        kind, switches, "", "",      "",       "7"};
    std::string json = "\"" + name + "\":{";
    for (std::size_t i = 0; i < values.size(); ++i) {
        json += (i == 0 ? "\"v" : ",\"v") + std::to_string(i + 1) + "\":\"" + values[i] + "\"";
    }
    return json + "}";
}

TEST(RealInstallersRoad, NsisAndMsiInstallersGoThroughTheWholeWindowRoad) {
    if (const std::string missing = test::MissingTools({"wine", "makensis", "wixl"});
        !missing.empty()) {
        GTEST_SKIP() << missing << ": real installers through the window are not tested";
    }
    const std::string msi = test::BesideTheTests("quenvo_prueba.msi");
    ASSERT_TRUE(fs::exists(msi)) << "the build makes it where wixl is installed";
    test::Sandbox sandbox;
    test::StoreSurroundings surroundings(sandbox);
    const test::ScopedEnv quiet{"WINEDEBUG", "-all"};
    const test::ScopedEnv noExtras{"WINEDLLOVERRIDES", "mscoree,mshtml=;winemenubuilder.exe=d"};
    const test::ScopedEnv noDisplay{"DISPLAY", std::nullopt};
    const bool runs32Bit = test::WineRuns32BitPrograms();

    test::HttpServer server;
    fs::create_directories(sandbox.path("www/packages"));
    ASSERT_TRUE(server.server().set_mount_point("/", sandbox.path("www")));
    server.start();
    const std::string base = server.url("/");
    std::string catalogue = "{\"Quenvo\":{" +
                            Application("Quenvo", "quenvo.exe", StoreVersion(), "0", "", base) +
                            "},\"Reales\":{";
    std::map<std::string, std::string> expectedMarks;
    for (const test::NsisInstaller& installer : test::StandardNsisInstallers()) {
        if (!installer.is64Bit && !runs32Bit) {
            // A 32-bit program where Wine runs none is the console test's failure case.
            continue;
        }
        std::string problem;
        ASSERT_TRUE(test::BuildNsisInstaller(
            installer, sandbox.path("www/packages/" + installer.key + ".exe"), problem))
            << problem;
        catalogue +=
            Application(installer.key, installer.key + ".exe", "1.0", "1", "/S", base) + ",";
        expectedMarks[installer.key] = "si (1.0)";
    }
    fs::copy_file(msi, sandbox.path("www/packages/PruebaMSI.msi"));
    catalogue += Application("Quenvo Prueba MSI", "PruebaMSI.msi", "1.2.3", "2", "", base) + "}}";
    expectedMarks["Quenvo Prueba MSI"] = "si (1.2.3)";
    sandbox.write("www/bdzal12.json", catalogue);
    const test::ScopedEnv catalogueUrl("QUENVO_CATALOG_URL", server.url("/bdzal12.json"));

    using namespace std::chrono_literals;
    test::DialogAnswerer answerer;
    Form1 = new TForm1(surroundings.newStore());
    Form2 = new TForm2(Form1->store(), nullptr, {.closeWait = 0ms, .installPauses = {10ms, 10ms}});
    Form1->show();
    QTRY_VERIFY_WITH_TIMEOUT(!FirstActivation(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(Form1->ui().Label3->text() == "Lista de Programas Cargado !", 5000);
    QTest::qWait(700);

    Form1->ui().BitBtn7->click();
    Form1->ui().BitBtn5->click();
    // A new Wine prefix, then each installer in turn.
    QTRY_VERIFY_WITH_TIMEOUT(ApplicationTerminating(), 150000);

    ASSERT_EQ(Form2->jobs().size(), expectedMarks.size());
    for (const auto& job : Form2->jobs()) {
        EXPECT_EQ(job->Status, JobStatus::Succeeded)
            << job->SoftwareName << ": " << job->DownloadError << " " << job->InstallNote;
    }
    // The closing question only: the store's own entry offers no newer version.
    ASSERT_EQ(answerer.seen().size(), 1u) << answerer.seen()[0].Text.toStdString();
    EXPECT_EQ(answerer.seen()[0].Title, "Information");

    // The installers' own entries, in the registry views they chose, mark them installed.
    std::map<std::string, std::string> marks;
    Form1->catalogue().forEachNode([&marks](CatalogNode& node) {
        if (!node.Entry.Installed.empty()) {
            marks[node.Entry.Name] = node.Entry.Installed;
        }
    });
    for (const auto& [name, mark] : expectedMarks) {
        EXPECT_EQ(marks[name], mark) << name;
    }
    const std::string prefix = sandbox.path("prefix");
    for (const test::NsisInstaller& installer : test::StandardNsisInstallers()) {
        if (expectedMarks.count(installer.key) != 0) {
            EXPECT_TRUE(fs::exists(test::NsisProgramFolder(prefix, installer) + "/leeme.txt"))
                << installer.key;
            EXPECT_TRUE(test::NsisUninstallEntryPresent(prefix, installer)) << installer.key;
        }
    }
    // The package is a 32-bit one (no platform named): its files go to Program Files (x86).
    EXPECT_TRUE(fs::exists(prefix + "/drive_c/Program Files (x86)/Quenvo Prueba/leeme.txt"));

    delete Form2;
    delete Form1;
    Form2 = nullptr;
}

} // namespace
} // namespace quenvo
