#include "reconciliation.h"

#include "Unit1.h"
#include "Unit2.h"
#include "app_instalados.h"
#include "common/qt_text.h"
#include "core/inventory/installed_marks.h"
#include "core/settings.h"
#include "core/state/store_state.h"
#include "platform/folders.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace quenvo {

namespace {

void askAboutStoreUpdate(QWidget* parent) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("ACTUALIZACION DISPONIBLE"),
                    QStringLiteral("Nueva version de Quenvo Disponible !!"), QMessageBox::NoButton,
                    parent);
    // One role for all three keeps them in this order on every platform's button layout.
    QPushButton* download = box.addButton(QStringLiteral("Descargar"), QMessageBox::ActionRole);
    QPushButton* home = box.addButton(QStringLiteral("Visita mi WEB"), QMessageBox::ActionRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Cancelar"), QMessageBox::ActionRole);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == download) {
        OpenAddress(settings::kStoreDownloadUrl);
    } else if (box.clickedButton() == home) {
        OpenAddress(settings::kHomeUrl);
    }
}

std::string& stateFileForTesting() {
    static std::string path;
    return path;
}

// Warnings about the state file go to the window the user is looking at: the installer
// window while it shows, else the main window.
QWidget* warningParent() {
    if (Form2 != nullptr && Form2->isVisible()) {
        return Form2;
    }
    return Form1;
}

void warn(const std::string& text) {
    WarnAboutStoreState(text);
}

// What the store remembers, with a warning when the file was damaged.
StoreState loadState(const std::string& path) {
    if (path.empty()) {
        return {};
    }
    LoadedStoreState loaded = LoadStoreState(path);
    if (!loaded.warning.empty()) {
        warn(loaded.warning);
    }
    return std::move(loaded.state);
}

void saveState(const std::string& path, const StoreState& state) {
    const char* const lost =
        "las elecciones de actualización y las instalaciones de esta sesión no se recordarán.";
    if (path.empty()) {
        warn(std::string("No se pudo guardar el estado de Quenvo: el sistema no indica una "
                         "carpeta de datos; ") +
             lost);
    } else if (!SaveStoreState(path, state)) {
        warn("No se pudo guardar el estado de Quenvo en \"" + path + "\": " + lost);
    }
}

void showOffers(const StoreState& state) {
    Form1->catalogueModel().setUpdateOffers(AssessUpdates(Form1->catalogue(), state));
}

} // namespace

void WarnAboutStoreState(const std::string& text) {
    QMessageBox::warning(warningParent(), QApplication::applicationName(),
                         QString::fromStdString(text));
}

void MarkInstalled(CatalogTree& tree, const TForm_app_instalados* inventory) {
    std::vector<TInstalledProgram> rows;
    if (inventory != nullptr) {
        const int count = inventory->rowCount();
        rows.resize(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            rows[static_cast<std::size_t>(i)].Name = inventory->rowCaption(i);
            rows[static_cast<std::size_t>(i)].Version = inventory->rowVersion(i);
        }
    }
    MarkInstalled(tree, rows, LocaleDecimalSeparator());
}

void MarkInstalled() {
    if (Form1 != nullptr) {
        MarkInstalled(Form1->catalogue(), Form_app_instalados);
        ReviewUpdates();
    }
}

std::string StoreStatePath() {
    if (!stateFileForTesting().empty()) {
        return stateFileForTesting();
    }
    const std::string folder = platform::storeDataFolder();
    return folder.empty() ? std::string() : folder + "state.json";
}

void SetStoreStatePathForTesting(const std::string& path) {
    stateFileForTesting() = path;
}

void ReviewUpdates() {
    if (Form1 == nullptr) {
        return;
    }
    const std::string path = StoreStatePath();
    StoreState state = loadState(path);
    // Only the reconciliation after a run finds finished jobs: at start-up the list is empty.
    if (Form2 != nullptr && RememberInstallations(state, Form1->catalogue(), Form2->jobs()) > 0) {
        saveState(path, state);
    }
    showOffers(state);
}

UpdateChoices UpdateChoicesFor(const CatalogNode& node) {
    const TCatalogEntry entry = node.Entry;
    return AvailableChoices(entry, loadState(StoreStatePath()));
}

void ChangeUpdateChoice(const CatalogNode& node, UpdateChoice choice) {
    if (Form1 == nullptr) {
        return;
    }
    // A warning about the file runs the event loop, in which the tree may be reloaded.
    const TCatalogEntry entry = node.Entry;
    // Read afresh, so that whatever else the file holds now is kept.
    const std::string path = StoreStatePath();
    StoreState state = loadState(path);
    ApplyUpdateChoice(state, entry, choice);
    saveState(path, state);
    showOffers(state);
}

void CheckStoreUpdate(const CatalogTree& tree, QWidget* parent) {
    // Counted first: the questions run the event loop, in which the tree may be reloaded.
    const int questions = CountStoreUpdates(tree, StoreVersion);
    for (int i = 0; i < questions; ++i) {
        askAboutStoreUpdate(parent);
    }
}

void CheckStoreUpdate() {
    if (Form1 != nullptr) {
        CheckStoreUpdate(Form1->catalogue(), Form1);
    }
}

} // namespace quenvo
