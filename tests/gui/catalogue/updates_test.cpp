// Keeping software current from the main window: the installed version beside the
// catalogue's, the marking of applications with an update, "Seleccionar actualizaciones",
// the choices of the catalogue's pop-up menu, and the state file that remembers them and
// the store's own installations. Against a fake prefix whose registry holds programs at
// several versions and a catalogue that lists others.
#include "Unit2.h"
#include "app_instalados.h"
#include "common/application_lifetime.h"
#include "common/delay.h"
#include "common/gui_thread.h"
#include "core/catalogue/selection_summary.h"
#include "core/log/run_log.h"
#include "core/state/store_state.h"
#include "install_runner.h"
#include "reconciliation.h"
#include "store_window_fixture.h"
#include "support/job_status_print.h"
#include "support/qt/dialogs.h"

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QMenu>
#include <cstdlib>
#include <optional>
#include <thread>

namespace quenvo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// One uninstall entry: Key names its subkey, and Name and Version become its DisplayName and
// DisplayVersion values.
struct InstalledProgram {
    std::string Key;
    std::string Name;
    std::string Version;
};

// The machine's uninstall entries in Wine's registry file format.
std::string RegistryWith(const std::vector<InstalledProgram>& programs) {
    std::string text = "WINE REGISTRY Version 2\n";
    for (const InstalledProgram& program : programs) {
        // Each program becomes its own key under the Uninstall path. Each doubled backslash in the
        // C++ literal writes two backslashes, which is how the file spells the path's separators.
        text += "\n[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\" +
                program.Key + "] 1700000000\n\"DisplayName\"=\"" + program.Name +
                "\"\n\"DisplayVersion\"=\"" + program.Version + "\"\n";
    }
    return text;
}

// Tests index this list directly: the last test's `after[1]` is Editor and `after[3]` is
// Navegante. The text "desconocida" is a version with no numbers, which the first test expects to
// stay unmarked.
const std::vector<InstalledProgram> kMachine = {
    {"quenvo", "Quenvo", "1.2"},
    {"editor", "Editor de Texto", "2.9.9"},
    {"compresor", "Compresor 7", "23.01"},
    {"navegante", "Navegante", "118.0.1"},
    {"lector", "Lector PDF", "2.0"},
    {"misterio", "Misterio", "desconocida"},
    {"reproductor", "Reproductor", "3.0.9"},
    {"sonido", "Sonido", "2.0"},
};

// The catalogue's versions; Editor, Navegante and Reproductor are newer than installed.
std::vector<test::DemoCategory> Catalogue(const std::string& editorVersion = "3.0") {
    // Category 0 holds the store's own entry. The rows of Utilidades are Editor 0, Compresor 1,
    // Navegante 2, Lector 3, Misterio 4 and Nuevo 5. The size strings are whole MiB (1048576 is 1
    // MB, 2097152 is 2 MB, 3145728 is 3 MB), so ticking Editor, Navegante and Reproductor sums to
    // 6 MB. A test passes `editorVersion` to list another Editor version, which ends a skip or a
    // remembered install.
    return {
        {"Quenvo", {{"Quenvo", "1.2", "3145728", 2}}},
        {"Utilidades",
         {{"Editor", editorVersion, "1048576", 17},
          {"Compresor", "23.01", "1572864", 1},
          {"Navegante", "118.0.2", "2097152", 12},
          {"Lector", "1.9", "20971520", 30},
          {"Misterio", "5.0", "524288", 7},
          {"Nuevo", "1.0", "524288", 7}}},
        {"Multimedia",
         {{"Reproductor", "3.0.20", "3145728", 11}, {"Sonido", "2.0 (x64)", "4194304", 13}}},
    };
}

// Each test sees the machine of kMachine and the catalogue of Catalogue(), unless it rewrites them
// before calling startStore.
class UpdatesTest : public test::StoreWindowTest {
  protected:
    void SetUp() override {
        StoreWindowTest::SetUp();
        // Both are written before any test starts the store, so a test that overwrites them first
        // replaces them for its whole run.
        server.body = test::CatalogueJson(Catalogue());
        sandbox.write("prefix/system.reg", RegistryWith(kMachine));
#ifdef _WIN32
        GTEST_SKIP() << "The Windows build reads the machine's own registry, which the fake "
                        "prefix's files do not stand for";
#endif
    }

    // The two indexes of app() are the category and the row, in Catalogue()'s order.
    CatalogNode& editor() {
        return app(1, 0);
    }
    CatalogNode& compresor() {
        return app(1, 1);
    }
    CatalogNode& navegante() {
        return app(1, 2);
    }
    CatalogNode& reproductor() {
        return app(2, 0);
    }

    // The command's caption carries the count of updates it would tick, and the tests read that
    // count from caption().
    QAction* selectUpdates() {
        return Form1->ui().MenuItem7;
    }
    QString caption() {
        return selectUpdates()->text();
    }
    // Reads through the view's own model, so the result is what the view is shown, not the
    // catalogue node's raw fields.
    QVariant cell(const CatalogNode& node, int column, int role = Qt::DisplayRole) {
        return view()->model()->data(indexOf(node, column), role);
    }
    QString toolTip(const CatalogNode& node) {
        return cell(node, 0, Qt::ToolTipRole).toString();
    }
    // Both the bold font and the exact colour must hold; a cell that is only bold, or only
    // coloured, does not count as marked.
    bool markedAsUpdate(const CatalogNode& node) {
        return cell(node, 7, Qt::FontRole).value<QFont>().bold() &&
               cell(node, 7, Qt::ForegroundRole).value<QColor>() == QColor(0xC0, 0x58, 0x00);
    }
    std::vector<std::string> chosen() {
        std::vector<std::string> names;
        for (const CatalogNode* node : ChosenApplications(Form1->catalogue())) {
            names.push_back(node->Entry.Name);
        }
        return names;
    }

    // Right-clicks the application's row and returns the menu that opened, or nothing.
    QMenu* openMenuOn(const CatalogNode& node) {
        // The click aims at the centre of the row's column-4 cell. scrollTo comes first so that
        // visualRect falls inside the viewport. Emitting the signal stands for the click without a
        // mouse event. A menu that stays hidden, as for a category row, gives nullptr.
        const QModelIndex index = indexOf(node, 4);
        view()->scrollTo(index);
        emit view()->customContextMenuRequested(view()->visualRect(index).center());
        QMenu* menu = Form1->PopupMenu1();
        return menu->isVisible() ? menu : nullptr;
    }
    std::vector<bool> enabledItems(QMenu* menu) {
        std::vector<bool> enabled;
        for (const QAction* item : menu->actions()) {
            enabled.push_back(item->isEnabled());
        }
        return enabled;
    }
    void choose(const CatalogNode& node, const char* item) {
        QMenu* menu = openMenuOn(node);
        ASSERT_NE(menu, nullptr);
        // Items are found by object name: the tests use MenuItem8 to skip a version, MenuItem9 to
        // stop checking, and MenuItem10 to check again. A failing ASSERT leaves only this helper,
        // not the calling test.
        QAction* action = menu->findChild<QAction*>(item);
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled()) << item;
        action->trigger();
        // The menu is hidden again so that the next openMenuOn judges a fresh popup by its
        // visibility.
        menu->hide();
    }

    // Ends the store and starts it again in the same surroundings, as the next run would:
    // a new run of the program, not ending and with no worker of the last one.
    void restartStore() {
        delete Form1;
        // emplace destroys any lifetime held from an earlier restart before it builds the new one.
        // Each restart therefore replaces the run rather than stacking runs, and startStore begins
        // in a run that is not ending.
        nextRun.emplace();
        startStore();
    }
    // Stays empty until the first restart.
    std::optional<ApplicationLifetime> nextRun;

    // How many pixels of the cell's rectangle are drawn in the update colour.
    int updateColouredPixels(const CatalogNode& node) {
        // Checks the painted pixels, not the model's roles, so the marking has to reach the
        // screen.
        const QRect cell = view()->visualRect(indexOf(node, 7));
        const QImage shot = view()->viewport()->grab().toImage();
        int count = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y) {
            for (int x = cell.left(); x <= cell.right(); ++x) {
                const QColor pixel = shot.pixelColor(x, y);
                // The tolerance of 24 allows for antialiased text. For example, the pixel (200,
                // 80, 10) is counted: |200−192| = 8, |80−88| = 8, and 10 < 24.
                if (std::abs(pixel.red() - 0xC0) < 24 && std::abs(pixel.green() - 0x58) < 24 &&
                    pixel.blue() < 24) {
                    ++count;
                }
            }
        }
        return count;
    }
};

TEST_F(UpdatesTest, TheInstalledVersionShowsAndNewerCatalogueVersionsAreMarked) {
    // Made before the start so that any dialog raised during loading is caught; a clean start
    // shows none.
    test::DialogAnswerer answerer;
    startStore();
    EXPECT_TRUE(answerer.seen().empty());

    // CurrentVersion is the registry's DisplayVersion. Column 6 repeats it, and column 4 folds it
    // into the installed text.
    EXPECT_EQ(editor().Entry.CurrentVersion, "2.9.9");
    EXPECT_EQ(cell(editor(), 6).toString(), "2.9.9");
    EXPECT_EQ(cell(editor(), 4).toString(), "si (2.9.9)");
    // Row 5 is Nuevo, which has no uninstall entry, so it has no installed version.
    EXPECT_EQ(cell(app(1, 5), 6).toString(), "");

    for (CatalogNode* marked : {&editor(), &navegante(), &reproductor()}) {
        EXPECT_TRUE(markedAsUpdate(*marked)) << marked->Entry.Name;
        EXPECT_GT(updateColouredPixels(*marked), 0) << marked->Entry.Name;
        // Only the "Ultima Version" cell is marked.
        EXPECT_FALSE(cell(*marked, 6, Qt::FontRole).value<QFont>().bold());
        EXPECT_FALSE(cell(*marked, 6, Qt::ForegroundRole).isValid());
    }
    // Installed at the listed version, installed at a newer one, installed at an unknown
    // one, and not installed.
    for (int row : {1, 3, 4, 5}) {
        EXPECT_FALSE(markedAsUpdate(app(1, row))) << app(1, row).Entry.Name;
        EXPECT_EQ(updateColouredPixels(app(1, row)), 0) << app(1, row).Entry.Name;
        EXPECT_EQ(toolTip(app(1, row)), "") << app(1, row).Entry.Name;
    }
    // Sonido is installed at 2.0 while the catalogue lists "2.0 (x64)"; the test expects no mark.
    EXPECT_FALSE(markedAsUpdate(app(2, 1)));
    EXPECT_EQ(toolTip(editor()), "Actualización disponible: 2.9.9 → 3.0");
    EXPECT_EQ(cell(editor(), 7, Qt::ToolTipRole).toString(),
              "Actualización disponible: 2.9.9 → 3.0");
    // This case shows that parts are compared as numbers: 20 > 9 makes 3.0.20 newer, although the
    // text "3.0.20" sorts before "3.0.9".
    EXPECT_EQ(toolTip(reproductor()), "Actualización disponible: 3.0.9 → 3.0.20");
    EXPECT_EQ(toolTip(category(1)), "");

    EXPECT_EQ(caption(), "Seleccionar actualizaciones (3)");
    EXPECT_TRUE(selectUpdates()->isEnabled());
    std::vector<QString> archivo;
    // The command leads the MenuItem1 menu, ahead of the selection file items.
    for (const QAction* item : Form1->ui().MenuItem1->actions()) {
        archivo.push_back(item->text());
    }
    EXPECT_EQ(archivo, (std::vector<QString>{"Seleccionar actualizaciones (3)",
                                             QStringLiteral("Guardar seleccion…"),
                                             QStringLiteral("Abrir seleccion…"),
                                             QStringLiteral("Programas instalados…"), "Cerrar"}));
}

TEST_F(UpdatesTest, TheCommandTicksExactlyTheShownUpdates) {
    startStore();
    // BitBtn7 ticks all eight applications, six in Utilidades and two in Multimedia; the store
    // entry in category 0 is not among them.
    Form1->ui().BitBtn7->click();
    EXPECT_EQ(chosen().size(), 8u);

    // The command replaces the selection instead of adding to it, which is why Compresor, ticked
    // by BitBtn7, ends up unticked.
    selectUpdates()->trigger();
    EXPECT_EQ(chosen(), (std::vector<std::string>{"Editor", "Navegante", "Reproductor"}));
    EXPECT_EQ(label3(), "3 Aplicaciones Seleccionadas (6 MB)");
    // Mixed because only some of each category's applications are ticked.
    EXPECT_EQ(category(1).checkState(), CheckState::Mixed);
    EXPECT_EQ(category(2).checkState(), CheckState::Mixed);
    EXPECT_EQ(compresor().checkState(), CheckState::Unchecked);
    // The hidden category's store entry is not an application to tick.
    EXPECT_EQ(app(0, 0).checkState(), CheckState::Unchecked);

    // A collapsed category's applications are not shown: neither counted nor ticked.
    view()->collapse(indexOf(category(2)));
    // Collapsing alone updates the caption; the command does not have to run first.
    EXPECT_EQ(caption(), "Seleccionar actualizaciones (2)");
    selectUpdates()->trigger();
    EXPECT_EQ(chosen(), (std::vector<std::string>{"Editor", "Navegante"}));
    EXPECT_EQ(reproductor().checkState(), CheckState::Unchecked);
    EXPECT_EQ(label3(), "2 Aplicaciones Seleccionadas (3 MB)");
    view()->expand(indexOf(category(2)));
    EXPECT_EQ(caption(), "Seleccionar actualizaciones (3)");
}

TEST_F(UpdatesTest, WithNothingToUpdateTheCommandReadsZeroAndIsDisabled) {
    // Editor is installed at the listed 3.0, and Navegante at 119.0, newer than the listed
    // 118.0.2. Neither is an update, so the count is 0.
    sandbox.write("prefix/system.reg", RegistryWith({{"editor", "Editor de Texto", "3.0"},
                                                     {"navegante", "Navegante", "119.0"}}));
    server.body = test::CatalogueJson(
        {{"Quenvo", {{"Quenvo", "1.2", "1", 2}}},
         {"Utilidades", {{"Editor", "3.0", "1", 17}, {"Navegante", "118.0.2", "1", 12}}}});
    startStore();
    EXPECT_EQ(caption(), "Seleccionar actualizaciones (0)");
    EXPECT_FALSE(selectUpdates()->isEnabled());
    EXPECT_FALSE(markedAsUpdate(app(1, 0)));
}

TEST_F(UpdatesTest, SkipAndHoldFromThePopUpMenuAreKeptAcrossRuns) {
    startStore();
    QMenu* menu = openMenuOn(editor());
    ASSERT_NE(menu, nullptr);
    std::vector<QString> items;
    for (const QAction* item : menu->actions()) {
        items.push_back(item->text());
    }
    EXPECT_EQ(items, (std::vector<QString>{"Omitir esta version", "No buscar actualizaciones",
                                           "Volver a buscar actualizaciones", "Desinstalar"}));
    // Skipping is allowed only with an update on offer, and "check again" only once a skip or a
    // hold exists.
    EXPECT_EQ(enabledItems(menu), (std::vector<bool>{true, true, false, true}));
    menu->hide();
    // Categories have no menu; an application without an update cannot skip one.
    EXPECT_EQ(openMenuOn(category(1)), nullptr);
    menu = openMenuOn(compresor());
    ASSERT_NE(menu, nullptr);
    // Compresor has no update, yet it can still be held.
    EXPECT_EQ(enabledItems(menu), (std::vector<bool>{false, true, false, true}));
    menu->hide();

    choose(editor(), "MenuItem8");
    EXPECT_FALSE(markedAsUpdate(editor()));
    EXPECT_EQ(toolTip(editor()),
              "Versión 3.0 omitida: no se ofrecerá hasta que el catálogo liste otra");
    // Each skip or hold of a marked application lowers the count: 3 becomes 2 after Editor, and 1
    // after Navegante. Holding Compresor changes nothing, since it had no update.
    EXPECT_EQ(caption(), "Seleccionar actualizaciones (2)");
    choose(navegante(), "MenuItem9");
    EXPECT_EQ(toolTip(navegante()), "No se buscan actualizaciones de esta aplicación");
    EXPECT_EQ(caption(), "Seleccionar actualizaciones (1)");
    choose(compresor(), "MenuItem9");
    EXPECT_EQ(toolTip(compresor()), "No se buscan actualizaciones de esta aplicación");
    selectUpdates()->trigger();
    EXPECT_EQ(chosen(), std::vector<std::string>{"Reproductor"});

    menu = openMenuOn(editor());
    ASSERT_NE(menu, nullptr);
    // After a skip only the skip item is disabled. The held Navegante below also loses the hold
    // item.
    EXPECT_EQ(enabledItems(menu), (std::vector<bool>{false, true, true, true}));
    menu->hide();
    menu = openMenuOn(navegante());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(enabledItems(menu), (std::vector<bool>{false, false, true, true}));
    menu->hide();

    // The state file is already written when each choice is made, before any restart.
    const std::string state = sandbox.read("data/state.json");
    EXPECT_NE(state.find("\"skippedVersion\": \"3.0\""), std::string::npos) << state;
    EXPECT_NE(state.find("\"held\": true"), std::string::npos) << state;

    restartStore();
    EXPECT_EQ(caption(), "Seleccionar actualizaciones (1)");
    EXPECT_FALSE(markedAsUpdate(editor()));
    EXPECT_EQ(toolTip(editor()),
              "Versión 3.0 omitida: no se ofrecerá hasta que el catálogo liste otra");
    EXPECT_EQ(toolTip(navegante()), "No se buscan actualizaciones de esta aplicación");

    // MenuItem10 clears the skip and the hold alike. Compresor's hold stays, so the count goes
    // back to 3.
    choose(editor(), "MenuItem10");
    choose(navegante(), "MenuItem10");
    EXPECT_TRUE(markedAsUpdate(editor()));
    EXPECT_TRUE(markedAsUpdate(navegante()));
    EXPECT_EQ(toolTip(compresor()), "No se buscan actualizaciones de esta aplicación");
    EXPECT_EQ(caption(), "Seleccionar actualizaciones (3)");

    // Another catalogue version ends a skip by itself.
    choose(editor(), "MenuItem8");
    server.body = test::CatalogueJson(Catalogue("3.1"));
    restartStore();
    EXPECT_TRUE(markedAsUpdate(editor()));
    EXPECT_EQ(toolTip(editor()), "Actualización disponible: 2.9.9 → 3.1");
}

TEST_F(UpdatesTest, ADamagedStateFileIsSetAsideWithAWarning) {
    // Valid JSON cut off midway: the file starts like a state file but cannot be parsed.
    sandbox.write("data/state.json", "{\"format\": \"quenvo-state\", \"applications\": {");
    test::DialogAnswerer answerer;
    startStore();
    ASSERT_EQ(answerer.seen().size(), 1u);
    EXPECT_EQ(answerer.seen()[0].Title, QApplication::applicationName());
    EXPECT_TRUE(answerer.seen()[0].Text.startsWith(
        "El archivo de estado de Quenvo estaba dañado: se apartó como \"state.json.damaged-"))
        << answerer.seen()[0].Text.toStdString();
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(sandbox.path("data"))) {
        // The lock that every change of the state is made under stays beside it.
        if (entry.path().filename() != "state.lock") {
            files.push_back(entry.path().filename().string());
        }
    }
    // Only the set-aside copy remains, because the start does not write a new state.json before a
    // change.
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(files[0].starts_with("state.json.damaged-")) << files[0];
    // The store goes on with a fresh state.
    EXPECT_EQ(caption(), "Seleccionar actualizaciones (3)");
    // The first change writes a new state file and raises no further warning.
    choose(editor(), "MenuItem9");
    EXPECT_EQ(answerer.seen().size(), 1u);
    EXPECT_TRUE(fs::exists(sandbox.path("data/state.json")));
}

// The window's warning about a damaged state file is in the run's log too, where whoever
// looks into the run later finds it.
TEST_F(UpdatesTest, ADamagedStateFileIsWrittenToTheRunLogAsWellAsShown) {
    sandbox.write("data/state.json", "no es JSON");
    const test::Sandbox logs;
    // The log lives in a sandbox of its own. Its path is kept so the file can still be read after
    // the log is removed as current below.
    SetCurrentRunLog(std::make_shared<RunLog>(logs.path()));
    const std::string logPath = CurrentRunLog()->path();
    test::DialogAnswerer answerer;
    startStore();
    // Removed right after the start, so later code in the test writes nothing into this log.
    SetCurrentRunLog(nullptr);
    ASSERT_EQ(answerer.seen().size(), 1u);
    const std::string shown = answerer.seen()[0].Text.toStdString();
    EXPECT_TRUE(shown.starts_with("El archivo de estado de Quenvo estaba dañado")) << shown;
    const std::string log = test::ReadFile(logPath);
    // The log line is the shown text itself, preceded by "Estado: ".
    EXPECT_NE(log.find("Estado: " + shown), std::string::npos) << log;
}

TEST_F(UpdatesTest, AStateFileThatCannotBeWrittenIsWarnedAbout) {
    // The parent folder does not exist, so every write to the state file fails.
    const std::string unwritable = sandbox.path("no-such-folder/state.json");
    surroundings.setStatePath(unwritable);
    startStore();
    // Made after the start, so the single dialog it sees comes from saving the choice.
    test::DialogAnswerer answerer;
    choose(editor(), "MenuItem9");
    ASSERT_EQ(answerer.seen().size(), 1u);
    EXPECT_EQ(answerer.seen()[0].Text.toStdString(),
              "No se pudo guardar el estado de Quenvo en \"" + unwritable +
                  "\": las elecciones de actualización y las instalaciones de esta sesión no se "
                  "recordarán.");
    // The choice holds for the rest of this run.
    EXPECT_EQ(toolTip(editor()), "No se buscan actualizaciones de esta aplicación");
    // The failed save creates neither the file nor its folder.
    EXPECT_FALSE(fs::exists(unwritable));
}

// A writer of the prefix's registry file: the setup program that records its version in the
// uninstall registry, as a real one does.
std::string SetupProgram(const std::string& registry, const std::vector<InstalledProgram>& after) {
    // The whole registry file is overwritten with `after`, including entries for programs other
    // than the one installed. The quoted 'EOF' stops the shell from expanding anything in the
    // registry text, so its backslashes and quotes pass through unchanged.
    return "#!/bin/sh\ncat > '" + registry + "' <<'EOF'\n" + RegistryWith(after) + "EOF\n";
}

// A run installs Editor 3.0, whose setup program leaves its uninstall entry at 2.9.9: the
// next runs do not offer it again, until the catalogue lists another version.
TEST_F(UpdatesTest, AnUpdateThatDoesNotTakeIsNotOfferedAgain) {
    // Editor keeps 2.9.9 although 3.0 is installed, and Navegante moves to 118.0.2.
    std::vector<InstalledProgram> after = kMachine;
    after[1].Version = "2.9.9";
    after[3].Version = "118.0.2";
    startStore();
    // The packages, as the downloads leave them in this window's own folder.
    const std::string downloads = DownloadFolder().substr(sandbox.path().size() + 1);
    sandbox.write(downloads + "Editor_setup.exe",
                  SetupProgram(sandbox.path("prefix/system.reg"), after));
    // Navegante's setup changes nothing itself. Its 118.0.2 comes from Editor's script, which
    // rewrites every entry, and Editor's job runs first in the chosen order.
    sandbox.write(downloads + "Navegante_setup.exe", "#!/bin/sh\n");
    Form2 = new TForm2(Form1->store(), nullptr, {.closeWait = 0ms});
    // Ticks Editor, Navegante and Reproductor, which gives one job each in that order.
    selectUpdates()->trigger();
    for (const CatalogNode* node : ChosenApplications(Form1->catalogue())) {
        TInstallJob& job = Form2->AddJob();
        job.SoftwareName = node->Entry.Name;
        job.FileName = node->Entry.ExeName;
        job.InstallKind = "3";
        // Reproductor's package never arrives: it is not installed, so not remembered.
        if (node != &reproductor()) {
            MarkDownloadDone(job);
        }
    }
    // Two of the three jobs have their downloads done, and the install count starts from zero.
    InstallTotal() = 2;
    InstallCount() = 0;
    test::DialogAnswerer answerer;
    // The installs run on a worker thread while QTRY keeps the GUI thread serving events, until
    // the run ends the application.
    std::thread runner([] { InstallAll(Form2->store(), {10ms, 10ms}); });
    QTRY_VERIFY_WITH_TIMEOUT(ApplicationTerminating(), 20000);
    runner.join();
    // Job order follows the chosen order: Editor, Navegante, Reproductor.
    ASSERT_EQ(Form2->jobs().size(), 3u);
    EXPECT_EQ(Form2->jobs().at(0).Status, JobStatus::Succeeded);
    EXPECT_EQ(Form2->jobs().at(1).Status, JobStatus::Succeeded);
    EXPECT_NE(Form2->jobs().at(2).Status, JobStatus::Succeeded);
    // The reconciliation after the run has already seen the program's version.
    EXPECT_EQ(toolTip(editor()), "Quenvo instaló 3.0; el programa declara 2.9.9");
    delete Form2;
    Form2 = nullptr;

    // Read straight from disk, independently of the window, to check what was remembered.
    // Reproductor, which was never installed, has no entry.
    const LoadedStoreState remembered = LoadStoreState(sandbox.path("data/state.json"));
    ASSERT_EQ(remembered.warning, "");
    ASSERT_EQ(remembered.state.applications.size(), 2u);
    const InstallRecord& editorRecord = *remembered.state.applications.at("Editor").lastInstall;
    EXPECT_EQ(editorRecord.file, "Editor_setup.exe");
    EXPECT_EQ(editorRecord.catalogueVersion, "3.0");
    EXPECT_EQ(editorRecord.registryVersion, "2.9.9");
    const InstallRecord& naveganteRecord =
        *remembered.state.applications.at("Navegante").lastInstall;
    EXPECT_EQ(naveganteRecord.catalogueVersion, "118.0.2");
    EXPECT_EQ(naveganteRecord.registryVersion, "118.0.2");

    // Editor is not offered again, because its record shows that 3.0 was installed yet the
    // registry still says 2.9.9. Navegante is now current, so the count is 1.
    restartStore();
    EXPECT_FALSE(markedAsUpdate(editor()));
    EXPECT_FALSE(markedAsUpdate(navegante()));
    EXPECT_TRUE(markedAsUpdate(reproductor()));
    EXPECT_EQ(toolTip(editor()), "Quenvo instaló 3.0; el programa declara 2.9.9");
    EXPECT_EQ(caption(), "Seleccionar actualizaciones (1)");
    selectUpdates()->trigger();
    EXPECT_EQ(chosen(), std::vector<std::string>{"Reproductor"});

    // A new catalogue version, 3.0.1, goes past the record, so Editor is offered again alongside
    // Reproductor.
    server.body = test::CatalogueJson(Catalogue("3.0.1"));
    restartStore();
    EXPECT_TRUE(markedAsUpdate(editor()));
    EXPECT_EQ(toolTip(editor()), "Actualización disponible: 2.9.9 → 3.0.1");
    EXPECT_EQ(caption(), "Seleccionar actualizaciones (2)");
}

} // namespace
} // namespace quenvo
