// The whole road as a Windows program: the store's own windows, under Wine, against a
// catalogue served over HTTPS on 127.0.0.1 (QUENVO_CATALOG_URL, trusted through
// QUENVO_CA_BUNDLE). Every application is ticked and installed: a Windows Installer package
// through msiexec, a setup program with switches, a ZIP holding a setup program, a portable
// ZIP and a portable program. The checks read the Windows side: the registry, the files
// under c:\quenvo_portables and the desktop links, which are also copied for the test
// script to read with lnkinfo (QUENVO_WIN_ARTIFACTS).
#include "Unit1.h"
#include "Unit2.h"
#include "app_instalados.h"
#include "common/application_identity.h"
#include "common/application_lifetime.h"
#include "common/delay.h"
#include "platform/desktop_folder.h"
#include "platform/win32/wide_text.h"
#include "reconciliation.h"
#include "support/job_status_print.h"
#include "support/qt/dialogs.h"
#include "ui_Unit1.h"
#include "windows/win_test_support.h"

#include <windows.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>

namespace quenvo {
namespace {

namespace fs = std::filesystem;

fs::path WindowsPath(const std::string& utf8) {
    return fs::path(platform::win32::widen(utf8));
}

// The text value `name` of an uninstall key of the machine (64-bit view); empty when absent.
std::string UninstallValue(const std::wstring& key, const wchar_t* name) {
    const std::wstring path = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + key;
    wchar_t value[512] = {};
    DWORD size = sizeof(value);
    if (RegGetValueW(HKEY_LOCAL_MACHINE, path.c_str(), name, RRF_RT_REG_SZ | RRF_SUBKEY_WOW6464KEY,
                     nullptr, value, &size) != ERROR_SUCCESS) {
        return {};
    }
    return platform::win32::narrow(value);
}

// The message boxes seen so far, for the failure messages.
QString Shown(const test::DialogAnswerer& answerer) {
    QString text;
    for (const auto& dialog : answerer.seen()) {
        text += "[" + dialog.Title + ": " + dialog.Text + "] ";
    }
    return text;
}

TEST(WindowsEndToEnd, SelectAllInstallsEveryApplication) {
    ASSERT_FALSE(test::Environment(L"QUENVO_CATALOG_URL").empty());
    test::DialogAnswerer answerer;

    // The store as the program makes it: the machine's own folders.
    Store store(MachineStorePlace(), WarnAboutStoreState);
    Form1 = new TForm1(store);
    Form2 = new TForm2(Form1->store());
    Form1->show();
    QTRY_VERIFY_WITH_TIMEOUT(!FirstActivation(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(Form1->ui().Label3->text() == "Lista de Programas Cargado !", 10000);
    QTest::qWait(700);

    Form1->ui().BitBtn7->click();
    ASSERT_EQ(Form1->ui().Label3->text().left(30), "5 Aplicaciones Seleccionadas (")
        << "messages: " << Shown(answerer).toStdString();
    Form1->ui().BitBtn5->click();
    QTRY_VERIFY_WITH_TIMEOUT(ApplicationTerminating(), 240000);

    ASSERT_EQ(Form2->jobs().size(), 5u);
    for (const auto& job : Form2->jobs()) {
        EXPECT_EQ(job->Status, JobStatus::Succeeded)
            << job->SoftwareName << ": " << job->DownloadError;
    }
    ASSERT_EQ(answerer.seen().size(), 1u);
    EXPECT_EQ(answerer.seen()[0].Title, "Information");

    // The registry as the setup programs and the Windows Installer left it.
    EXPECT_EQ(UninstallValue(L"QuenvoWinEditor", L"DisplayName"), "Quenvo Win Editor");
    EXPECT_EQ(UninstallValue(L"QuenvoWinEditor", L"DisplayVersion"), "3.0");
    EXPECT_EQ(UninstallValue(L"QuenvoWinVisor", L"DisplayName"), "Quenvo Win Visor");

    // The fresh inventory lists them, and the catalogue marks them installed.
    std::map<std::string, std::string> inventory;
    for (int row = 0; row < Form_app_instalados->rowCount(); ++row) {
        inventory[Form_app_instalados->rowCaption(row)] = Form_app_instalados->rowVersion(row);
    }
    EXPECT_EQ(inventory["Quenvo Win Editor"], "3.0");
    EXPECT_EQ(inventory["Quenvo Win Visor"], "1.0");
    EXPECT_EQ(inventory["Quenvo Prueba MSI"], "1.2.3");
    std::map<std::string, std::string> marks;
    Form1->catalogue().forEachNode(
        [&marks](CatalogNode& node) { marks[node.Entry.Name] = node.Entry.Installed; });
    EXPECT_EQ(marks["Editor Win"], "si (3.0)");
    EXPECT_EQ(marks["Visor Win"], "si (1.0)");
    EXPECT_EQ(marks["Prueba MSI"], "si (1.2.3)");

    // The portable programs and their links on the desktop.
    EXPECT_TRUE(fs::exists("C:\\quenvo_portables\\NotasPortable\\NotasPortable.exe"));
    EXPECT_TRUE(fs::exists("C:\\quenvo_portables\\RelojPortable\\RelojPortable.exe"));
    const std::string desktop = platform::desktopFolder();
    ASSERT_FALSE(desktop.empty());
    const fs::path links = WindowsPath(test::ArtifactsFolder() + "e2e");
    fs::create_directories(links);
    for (const char* name : {"NotasPortable", "RelojPortable"}) {
        const fs::path link = WindowsPath(desktop) / (std::string(name) + ".lnk");
        ASSERT_TRUE(fs::exists(link)) << name;
        fs::copy_file(link, links / link.filename(), fs::copy_options::overwrite_existing);
    }
    EXPECT_FALSE(fs::exists(WindowsPath(DownloadFolder())));
    // The windows go before their store.
    delete Form2;
    delete Form1;
}

} // namespace
} // namespace quenvo

int main(int argc, char** argv) {
    // Wine does not hand QT_* variables to Windows programs: the platform is set here.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    quenvo::ApplicationLifetime lifetime;
    quenvo::SetApplicationIdentity();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
