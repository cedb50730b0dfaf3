/*
 * Shows the store's inventory of installed programs and acts on it. ScanInventory rebuilds the
 * inventory from a registry reader, ordering names with a case-insensitive collator, and the
 * window fills lwInst from that inventory when it is made and on each refresh. The search button
 * and removal both work from the text shown in the list. Removal reads the registry again to find
 * the selected entry before handing it to AskAndRemove.
 */
#include "app_instalados.h"

#include "common/error_box.h"
#include "common/qt_text.h"
#include "core/inventory/uninstall_scan.h"
#include "platform/formats/ascii_text.h"
#include "platform/registry.h"
#include "ui_app_instalados.h"

#include <QApplication>
#include <QCollator>
#include <QHeaderView>
#include <QMessageBox>
#include <QScreen>

namespace quenvo {

namespace {

// Column order of lwInst: the list, the lookups by column and the widths table all index by these
// values, and kColumnCount sizes the widths.
enum Column { kName, kPublisher, kVersion, kInstallDate, kPath, kColumnCount };

// The plain message box: the text and one OK button.
void ShowMessage(QWidget* parent, const QString& message) {
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), message,
                    QMessageBox::Ok, parent);
    box.exec();
}

} // namespace

void ScanInventory(Store& store) {
    // A default-constructed collator, set to ignore case, orders names by locale collation rather
    // than by byte order.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const NameOrder byName = [&collator](const std::string& a, const std::string& b) {
        return collator.compare(ToQString(a), ToQString(b)) < 0;
    };
    // A fresh registry reader for each scan; it lives only for this call.
    const std::unique_ptr<platform::RegistryReader> registry = platform::createRegistryReader();
    store.scanInventory(*registry, byName);
}

TForm_app_instalados::TForm_app_instalados(Store& store, QWidget* owner, RemovalOptions removal)
    : QWidget(owner), store_(store), ui_(std::make_unique<Ui::TForm_app_instalados>()),
      removal_(std::move(removal)) {
    // An owned window is still a window of its own, not a child widget.
    setWindowFlag(Qt::Window);
    ui_->setupUi(this);
    const int widths[kColumnCount] = {300, 200, 120, 100, 450};
    for (int column = 0; column < kColumnCount; ++column) {
        ui_->lwInst->setColumnWidth(column, widths[column]);
    }
    if (const QScreen* screen = QApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    connect(ui_->BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(ui_->BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    // Only std::exception is caught here. The box has no parent, and the window is still built
    // with whatever rows fillList received before the error.
    try {
        FormCreate();
    } catch (const std::exception& error) {
        ShowErrorBox(nullptr, error);
    }
}

TForm_app_instalados::~TForm_app_instalados() = default;

void TForm_app_instalados::FormCreate() {
    RefreshInventory();
}

void TForm_app_instalados::RefreshInventory() {
    // On a failed scan the rows read so far are listed before the error is rethrown; Label1's
    // count is updated only after a successful scan.
    try {
        ScanInventory(store_);
    } catch (...) {
        fillList(store_.inventory());
        throw;
    }
    fillList(store_.inventory());
    ui_->Label1->setText(QStringLiteral("Programas instalados: ") +
                         QString::number(ui_->lwInst->topLevelItemCount()));
}

void TForm_app_instalados::fillList(const std::vector<TInstalledProgram>& rows) {
    // One redraw for the whole list, not one per row.
    QTreeWidget* list = ui_->lwInst;
    list->setUpdatesEnabled(false);
    list->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(rows.size()));
    for (const TInstalledProgram& row : rows) {
        items.append(new QTreeWidgetItem(
            QStringList{ToQString(row.Name), ToQString(row.Publisher), ToQString(row.Version),
                        ToQString(row.InstallDate), ToQString(row.Path)}));
    }
    list->addTopLevelItems(items);
    list->setUpdatesEnabled(true);
}

void TForm_app_instalados::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The list is aligned to the top: it keeps its height and spans the width.
    ui_->lwInst->setGeometry(0, 0, width(), ui_->lwInst->height());
}

int TForm_app_instalados::rowCount() const {
    return ui_->lwInst->topLevelItemCount();
}

// row must be between 0 and rowCount() - 1; the text comes from the list as shown, not from the
// store.
std::string TForm_app_instalados::rowCaption(int row) const {
    return ui_->lwInst->topLevelItem(row)->text(kName).toStdString();
}

std::string TForm_app_instalados::rowVersion(int row) const {
    return ui_->lwInst->topLevelItem(row)->text(kVersion).toStdString();
}

void TForm_app_instalados::BitBtn1Click() {
    // The search text and each name are both upper-cased in ASCII, so "edit" finds "Text Editor".
    // An empty search shows nothing.
    const std::string wanted = formats::upperCaseAscii(ui_->Edit1->text().toStdString());
    if (wanted.empty()) {
        return;
    }
    QTreeWidget* list = ui_->lwInst;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        // Copies: the list may change while a message box waits.
        const QStringList shown = {QStringLiteral("Encontrado"), list->topLevelItem(i)->text(kName),
                                   list->topLevelItem(i)->text(kPublisher),
                                   list->topLevelItem(i)->text(kVersion),
                                   list->topLevelItem(i)->text(kInstallDate)};
        // Only the name column is searched. The first match shows its five texts one box at a time
        // and ends the search; no match shows nothing.
        if (formats::upperCaseAscii(shown[1].toStdString()).find(wanted) != std::string::npos) {
            for (const QString& message : shown) {
                ShowMessage(this, message);
            }
            return;
        }
    }
}

void TForm_app_instalados::BitBtn2Click() {
    const QTreeWidgetItem* item = ui_->lwInst->currentItem();
    // With no current row the button does nothing.
    if (item == nullptr) {
        return;
    }
    // The row is rebuilt from the shown text, so the lookup matches on what the list displays.
    const TInstalledProgram row{
        item->text(kName).toStdString(), item->text(kPublisher).toStdString(),
        item->text(kVersion).toStdString(), item->text(kInstallDate).toStdString(),
        item->text(kPath).toStdString()};
    std::optional<RemovalTarget> target;
    try {
        // Read afresh: the entry's commands are not in the list, and it may have changed.
        const std::unique_ptr<platform::RegistryReader> registry = platform::createRegistryReader();
        target = ProgramRemoval(row, ScanAllUninstallEntries(*registry));
    } catch (const std::exception& error) {
        ShowErrorBox(this, error);
        return;
    }
    if (!target) {
        // Gone since the list was read: the list shows what is there now.
        RemovalTarget gone;
        gone.name = row.Name;
        target = gone;
    }
    AskAndRemove(this, store_, *target, removal_);
}

} // namespace quenvo
