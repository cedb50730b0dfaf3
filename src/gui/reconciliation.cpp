#include "reconciliation.h"

#include "Unit1.h"
#include "Unit2.h"
#include "common/qt_text.h"
#include "core/inventory/installed_marks.h"
#include "core/inventory/run_installations.h"
#include "core/settings.h"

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

// Warnings about the state file go to the window the user is looking at: the installer
// window while it shows, else the main window.
QWidget* warningParent() {
    if (Form2 != nullptr && Form2->isVisible()) {
        return Form2;
    }
    return Form1;
}

// The store's offers, shown in Form1's catalogue.
void showOffers() {
    Form1->catalogueModel().showUpdateOffers();
}

} // namespace

void WarnAboutStoreState(const std::string& text) {
    QMessageBox::warning(warningParent(), QApplication::applicationName(),
                         QString::fromStdString(text));
}

void MarkInstalled() {
    if (Form1 != nullptr) {
        Form1->store().markInstalled(LocaleDecimalSeparator());
        ReviewUpdates();
    }
}

void ReviewUpdates() {
    if (Form1 == nullptr) {
        return;
    }
    // Only the reconciliation after a run finds finished jobs: at start-up there are none.
    Form1->store().reviewUpdates(Form2 != nullptr ? SucceededInstallations(Form2->jobs())
                                                  : std::vector<RunInstallation>());
    if (Form1 != nullptr) {
        showOffers();
    }
}

UpdateChoices UpdateChoicesFor(const CatalogNode& node) {
    if (Form1 == nullptr) {
        return {};
    }
    return Form1->store().choicesFor(node.Entry);
}

void ChangeUpdateChoice(const CatalogNode& node, UpdateChoice choice) {
    if (Form1 == nullptr) {
        return;
    }
    Form1->store().changeUpdateChoice(node.Entry, choice);
    if (Form1 != nullptr) {
        showOffers();
    }
}

void CheckStoreUpdate(const CatalogTree& tree, QWidget* parent) {
    // Counted first: the questions run the event loop, in which the tree may be reloaded.
    const int questions = CountStoreUpdates(tree, StoreVersion());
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
