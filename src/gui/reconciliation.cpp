#include "reconciliation.h"

#include "Unit1.h"
#include "app_instalados.h"
#include "common/qt_text.h"
#include "core/inventory/installed_marks.h"
#include "core/settings.h"

#include <QLocale>
#include <QMessageBox>
#include <QPushButton>

namespace quenvo {

namespace {

char decimalSeparator() {
    const QString point = QLocale().decimalPoint();
    return point.size() == 1 && point[0].unicode() < 0x80 ? static_cast<char>(point[0].unicode())
                                                          : '.';
}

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

} // namespace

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
    MarkInstalled(tree, rows, decimalSeparator());
}

void MarkInstalled() {
    if (Form1 != nullptr) {
        MarkInstalled(Form1->catalogue(), Form_app_instalados);
    }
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
