// Removing software from the windows: "Desinstalar" in the catalogue's pop-up menu and in the
// installed-programs window, "Programas instalados…" in the "Archivo" menu, the question, the
// progress while the uninstaller runs on its own thread, the outcome, and the registry read
// again afterwards. Against a fake prefix whose registry file the uninstallers change as a
// real one would; the uninstaller itself is a stand-in given through the window's options.
#include "../catalogue/store_window_fixture.h"
#include "app_instalados.h"
#include "core/log/run_log.h"
#include "core/state/store_state.h"
#include "core/uninstall/uninstall_run.h"
#include "support/qt/dialogs.h"
#include "ui_app_instalados.h"
#include "uninstall/window_removal.h"

#include <QMenu>
#include <QProgressDialog>
#include <QTimer>
#include <atomic>
#include <fstream>
#include <mutex>
#include <thread>

namespace quenvo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct RegisteredProgram {
    std::string Key;
    std::string Name;
    // Extra values, already in the registry file's form.
    std::string Values;
};

std::string RegistryHolding(const std::vector<RegisteredProgram>& programs) {
    std::string text = "WINE REGISTRY Version 2\n";
    for (const RegisteredProgram& program : programs) {
        text += "\n[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\" +
                program.Key + "] 1700000000\n\"DisplayName\"=\"" + program.Name +
                "\"\n\"DisplayVersion\"=\"1.0\"\n" + program.Values;
    }
    return text;
}

const RegisteredProgram kCompresor = {
    "compresor", "Compresor 7",
    "\"UninstallString\"=\"C:\\\\Compresor\\\\uninst.exe\"\n"
    "\"QuietUninstallString\"=\"\\\"C:\\\\Compresor\\\\uninst.exe\\\" /S\"\n"};
const RegisteredProgram kNavegante = {"navegante", "Navegante",
                                      "\"QuietUninstallString\"=\"C:\\\\Nav\\\\quitar.exe /q\"\n"};
// Its only uninstaller asks questions: nothing removes it silently.
const RegisteredProgram kRaro = {"raro", "Programa Raro",
                                 "\"UninstallString\"=\"C:\\\\Raro\\\\desinstalar.exe\"\n"};

// The stand-in for the machine's uninstallers: records what was started, waits until the
// test lets it go, and may take the entry out of the registry file as a real one does.
struct FakeUninstaller {
    struct Start {
        std::string program;
        std::string parameters;
        std::chrono::seconds limit;
    };
    const test::Sandbox* sandbox = nullptr;
    // What the registry file holds once the uninstaller has run; nothing: unchanged.
    std::optional<std::string> registryAfter;
    std::atomic<bool> held{false};
    std::atomic<bool> running{false};
    std::mutex mutex;
    std::vector<Start> starts;

    RemovalOptions options() {
        RemovalOptions removal;
        removal.operations = [this](std::chrono::seconds limit) {
            uninstall::UninstallOperations operations = uninstall::SystemUninstallOperations(limit);
            operations.startAndWaitForAll = [this, limit](const std::string& program,
                                                          const std::string& parameters) {
                {
                    const std::lock_guard<std::mutex> lock(mutex);
                    starts.push_back({program, parameters, limit});
                }
                running = true;
                while (held) {
                    std::this_thread::sleep_for(10ms);
                }
                if (registryAfter) {
                    std::ofstream(sandbox->path("prefix/system.reg"), std::ios::trunc)
                        << *registryAfter;
                }
                running = false;
                return platform::ProgramEnd(0);
            };
            return operations;
        };
        removal.probe = [](const std::string&) { return uninstall::InstallerFamily::Unknown; };
        return removal;
    }
    std::vector<Start> started() {
        const std::lock_guard<std::mutex> lock(mutex);
        return starts;
    }
};

// Answers "Sí" to every question and OK to everything else.
QString SayYes(const test::SeenDialog& dialog) {
    return dialog.Buttons.size() == 2 ? QStringLiteral("Sí") : QString();
}

QString SayNo(const test::SeenDialog& dialog) {
    return dialog.Buttons.size() == 2 ? QStringLiteral("No") : QString();
}

std::vector<QString> DialogTexts(const test::DialogAnswerer& answerer) {
    std::vector<QString> texts;
    for (const test::SeenDialog& dialog : answerer.seen()) {
        texts.push_back(dialog.Text);
    }
    return texts;
}

std::string FileText(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class WindowRemovalTest : public test::StoreWindowTest {
  protected:
    void SetUp() override {
        StoreWindowTest::SetUp();
#ifdef _WIN32
        GTEST_SKIP() << "The Windows build reads the machine's own registry, which the fake "
                        "prefix's files do not stand for";
#endif
        std::string json = test::CatalogueJson(test::DemoCatalogue());
        // "Portable Texto" is placed in the portables folder, not installed.
        const std::size_t kind = json.find("\"v8\":\"1\"", json.find("\"Portable Texto\":{"));
        json.replace(kind, 8, "\"v8\":\"p1\"");
        server.body = json;
        sandbox.write("prefix/system.reg", RegistryHolding({kCompresor, kNavegante}));
        uninstaller.sandbox = &sandbox;
        SetCurrentRunLog(std::make_shared<RunLog>(logs.path()));
    }
    void TearDown() override {
        // The removal's thread must not outlive the windows it reports to.
        QTRY_VERIFY_WITH_TIMEOUT(!RemovalRunning(), 5000);
        SetCurrentRunLog(nullptr);
        StoreWindowTest::TearDown();
    }

    void startWindow() {
        test::StartStore(surroundings.newStore(), uninstaller.options());
        QTRY_VERIFY_WITH_TIMEOUT(Form1->ui().VST->model()->rowCount() > 0, 3000);
    }

    CatalogNode& compresor() {
        return app(4, 0);
    }
    CatalogNode& portableTexto() {
        return app(4, 3);
    }
    CatalogNode& navegante() {
        return app(1, 0);
    }

    // Right-clicks the application's row; its "Desinstalar" item, shown or not.
    QAction* uninstallItemOn(const CatalogNode& node) {
        const QModelIndex index = indexOf(node, 4);
        view()->scrollTo(index);
        emit view()->customContextMenuRequested(view()->visualRect(index).center());
        QMenu* menu = Form1->PopupMenu1();
        menu->hide();
        return menu->findChild<QAction*>(QStringLiteral("MenuItem14"));
    }
    std::vector<std::string> listed(TForm_app_instalados& window) {
        std::vector<std::string> names;
        for (int row = 0; row < window.rowCount(); ++row) {
            names.push_back(window.rowCaption(row));
        }
        return names;
    }
    void select(TForm_app_instalados& window, const std::string& name) {
        const QList<QTreeWidgetItem*> found =
            window.ui().lwInst->findItems(QString::fromStdString(name), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        window.ui().lwInst->setCurrentItem(found.front());
    }
    std::string log() {
        return FileText(CurrentRunLog()->path());
    }

    FakeUninstaller uninstaller;
    const test::Sandbox logs;
};

TEST_F(WindowRemovalTest, TheArchivoMenuOpensTheInstalledProgramsWindow) {
    startWindow();
    QAction* item = nullptr;
    for (QAction* action : Form1->ui().MenuItem1->actions()) {
        if (action->text() == QStringLiteral("Programas instalados…")) {
            item = action;
        }
    }
    ASSERT_NE(item, nullptr);
    ASSERT_NE(Form_app_instalados, nullptr);
    EXPECT_FALSE(Form_app_instalados->isVisible());
    item->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(Form_app_instalados->isVisible(), 3000);
    EXPECT_EQ(Form_app_instalados->ui().BitBtn2->text(), "Desinstalar");
}

// Only what the window marks installed (or a portable program whose placed files are still
// there) offers "Desinstalar"; the question names the application, and "No" removes nothing.
TEST_F(WindowRemovalTest, DesinstalarIsOfferedForInstalledApplicationsAndAsksByName) {
    startWindow();
    ASSERT_EQ(compresor().Entry.IsInstalled, "si");
    EXPECT_TRUE(uninstallItemOn(compresor())->isVisible());
    EXPECT_FALSE(uninstallItemOn(app(2, 0))->isVisible()) << "Reproductor Total is not installed";
    EXPECT_FALSE(uninstallItemOn(portableTexto())->isVisible()) << "nothing placed yet";

    test::DialogAnswerer answerer(SayNo);
    uninstallItemOn(compresor())->trigger();
    ASSERT_EQ(answerer.seen().size(), 1u);
    EXPECT_EQ(answerer.seen()[0].Text, "¿Desinstalar Compresor 7?");
    EXPECT_EQ(answerer.seen()[0].Buttons, (std::vector<QString>{"Sí", "No"}));
    QTest::qWait(100);
    EXPECT_TRUE(uninstaller.started().empty());
    EXPECT_FALSE(RemovalRunning());
    EXPECT_EQ(compresor().Entry.IsInstalled, "si");
}

// The uninstaller runs on its own thread while a progress window shows and the windows keep
// answering; once its entry is gone, the outcome is told, the list loses the program, the
// installed mark goes, and the run log has the removal's line.
TEST_F(WindowRemovalTest, ARemovalFromTheCatalogueUpdatesTheMarksAndTheList) {
    startWindow();
    Form1->MenuItem13Click();
    ASSERT_EQ(listed(*Form_app_instalados), (std::vector<std::string>{"Compresor 7", "Navegante"}));
    uninstaller.registryAfter = RegistryHolding({kNavegante});
    uninstaller.held = true;
    test::DialogAnswerer answerer(SayYes);
    uninstallItemOn(compresor())->trigger();

    QTRY_VERIFY_WITH_TIMEOUT(uninstaller.running.load(), 3000);
    auto* progress = Form1->findChild<QProgressDialog*>(QStringLiteral("UninstallProgress"));
    ASSERT_NE(progress, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(progress->isVisible(), 3000);
    EXPECT_EQ(progress->labelText(), "Desinstalando Compresor 7…");
    // The GUI thread still serves events while the uninstaller runs.
    bool served = false;
    QTimer::singleShot(0, [&served] { served = true; });
    QTRY_VERIFY_WITH_TIMEOUT(served, 1000);
    EXPECT_TRUE(RemovalRunning());
    uninstaller.held = false;

    QTRY_VERIFY_WITH_TIMEOUT(!RemovalRunning(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(listed(*Form_app_instalados), (std::vector<std::string>{"Navegante"}),
                              3000);
    EXPECT_EQ(DialogTexts(answerer), (std::vector<QString>{"¿Desinstalar Compresor 7?",
                                                           "Compresor 7 se ha desinstalado."}));
    ASSERT_EQ(uninstaller.started().size(), 1u);
    EXPECT_EQ(uninstaller.started()[0].program, "C:\\Compresor\\uninst.exe");
    EXPECT_EQ(uninstaller.started()[0].parameters, "/S");
    EXPECT_EQ(compresor().Entry.IsInstalled, "");
    EXPECT_EQ(compresor().Entry.Installed, "");
    EXPECT_EQ(navegante().Entry.IsInstalled, "si");
    EXPECT_FALSE(uninstallItemOn(compresor())->isVisible());
    EXPECT_EQ(Form_app_instalados->ui().Label1->text(), "Programas instalados: 1");
    const std::string written = log();
    const std::size_t line = written.find("Desinstalación: Compresor 7; orden: ");
    ASSERT_NE(line, std::string::npos) << written;
    const std::string logged = written.substr(line, written.find('\n', line) - line);
    EXPECT_NE(logged.find("C:\\Compresor\\uninst.exe"), std::string::npos) << logged;
    EXPECT_NE(logged.find("/S; código de salida: 0; resultado: desinstalada"), std::string::npos)
        << logged;
}

// A portable program placed through the store: exactly the files its state record names go,
// a file the store did not place stays, the record is forgotten, and the menu no longer
// offers its removal.
TEST_F(WindowRemovalTest, APortableProgramLosesItsPlacedFilesAndItsRecord) {
    startWindow();
    const std::string folder = Form1->store().folders().portableProgramsFolder + "Portable Texto";
    fs::create_directories(folder + "/datos");
    const std::vector<std::string> files = {folder + "/texto.exe", folder + "/datos/ayuda.txt",
                                            sandbox.path("Escritorio/Portable Texto.lnk")};
    fs::create_directories(sandbox.path("Escritorio"));
    for (const std::string& file : files) {
        std::ofstream(file) << "contenido";
    }
    const std::string foreign = Form1->store().folders().portableProgramsFolder + "ajeno/notas.txt";
    fs::create_directories(fs::path(foreign).parent_path());
    std::ofstream(foreign) << "de otro";
    Form1->store().reviewUpdates(
        {{"Portable Texto", "Portable Texto_setup.exe", "p1", PlacedFiles{folder, files}}});
    const std::string statePath = sandbox.path("data/state.json");
    ASSERT_TRUE(LoadStoreState(statePath).state.applications.at("Portable Texto").lastInstall);
    ASSERT_TRUE(uninstallItemOn(portableTexto())->isVisible());

    test::DialogAnswerer answerer(SayYes);
    uninstallItemOn(portableTexto())->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!RemovalRunning(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(answerer.seen().size(), 2u, 3000);

    EXPECT_EQ(answerer.seen()[1].Text, "Portable Texto se ha desinstalado.");
    for (const std::string& file : files) {
        EXPECT_FALSE(fs::exists(file)) << file;
    }
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(fs::exists(foreign));
    EXPECT_TRUE(uninstaller.started().empty());
    const auto remembered = LoadStoreState(statePath).state.applications;
    EXPECT_TRUE(!remembered.contains("Portable Texto") ||
                !remembered.at("Portable Texto").lastInstall);
    QTRY_VERIFY_WITH_TIMEOUT(!uninstallItemOn(portableTexto())->isVisible(), 3000);
    EXPECT_NE(log().find("Desinstalación: Portable Texto; orden: ninguna; resultado: desinstalada"),
              std::string::npos)
        << log();
}

// An uninstaller that ends well but leaves its entry behind has not removed the program: the
// window says "ERROR" with why, and the list keeps it.
TEST_F(WindowRemovalTest, AnEntryThatStaysListedIsAnError) {
    TForm_app_instalados window(surroundings.newStore(), nullptr, uninstaller.options());
    ASSERT_EQ(listed(window), (std::vector<std::string>{"Compresor 7", "Navegante"}));
    select(window, "Navegante");
    test::DialogAnswerer answerer(SayYes);
    QTest::mouseClick(window.ui().BitBtn2, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!RemovalRunning(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(answerer.seen().size(), 2u, 3000);

    EXPECT_EQ(answerer.seen()[0].Text, "¿Desinstalar Navegante?");
    EXPECT_EQ(answerer.seen()[1].Text.toStdString(),
              std::string("ERROR\nNavegante no se ha desinstalado.\n") +
                  uninstall::kStillInstalledNote + ".");
    ASSERT_EQ(uninstaller.started().size(), 1u);
    EXPECT_EQ(uninstaller.started()[0].program, "C:\\Nav\\quitar.exe");
    EXPECT_EQ(uninstaller.started()[0].parameters, "/q");
    EXPECT_EQ(listed(window), (std::vector<std::string>{"Compresor 7", "Navegante"}));
    EXPECT_NE(log().find("resultado: ERROR"), std::string::npos) << log();
}

// A program that nothing removes silently: the person is offered its own uninstaller, which
// runs without a time limit; the registry read afterwards decides the outcome.
TEST_F(WindowRemovalTest, AProgramThatNeedsAPersonIsOfferedItsOwnUninstaller) {
    sandbox.write("prefix/system.reg", RegistryHolding({kNavegante, kRaro}));
    TForm_app_instalados window(surroundings.newStore(), nullptr, uninstaller.options());
    uninstaller.registryAfter = RegistryHolding({kNavegante});
    select(window, "Programa Raro");
    test::DialogAnswerer answerer(SayYes);
    window.BitBtn2Click();
    QTRY_VERIFY_WITH_TIMEOUT(!RemovalRunning(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(answerer.seen().size(), 3u, 3000);

    EXPECT_EQ(
        DialogTexts(answerer),
        (std::vector<QString>{"¿Desinstalar Programa Raro?",
                              "Este programa no se puede desinstalar sin intervención. ¿Abrir su "
                              "desinstalador?",
                              "Programa Raro se ha desinstalado."}));
    ASSERT_EQ(uninstaller.started().size(), 1u);
    EXPECT_EQ(uninstaller.started()[0].program, "C:\\Raro\\desinstalar.exe");
    EXPECT_EQ(uninstaller.started()[0].parameters, "");
    EXPECT_EQ(uninstaller.started()[0].limit, 0s);
    EXPECT_EQ(listed(window), (std::vector<std::string>{"Navegante"}));
}

// While another run holds the run lock (the window's own installation, or the console's),
// nothing is removed.
TEST_F(WindowRemovalTest, NothingIsRemovedWhileAnotherRunHoldsTheRunLock) {
    TForm_app_instalados window(surroundings.newStore(), nullptr, uninstaller.options());
    const platform::RunLockAttempt other = platform::tryTakeRunLock();
    ASSERT_TRUE(other.lock) << other.error;
    select(window, "Compresor 7");
    test::DialogAnswerer answerer(SayYes);
    window.BitBtn2Click();
    QTest::qWait(200);
    EXPECT_EQ(DialogTexts(answerer),
              (std::vector<QString>{
                  "¿Desinstalar Compresor 7?",
                  "Hay una instalación de Quenvo en curso. Vuelva a intentarlo cuando termine."}));
    EXPECT_TRUE(uninstaller.started().empty());
    EXPECT_FALSE(RemovalRunning());
    EXPECT_EQ(listed(window), (std::vector<std::string>{"Compresor 7", "Navegante"}));
}

} // namespace
} // namespace quenvo
