/*
 * Main window of the store. Global pointers name each window, and accessors reach the Store those
 * windows share. TForm1 shows the catalogue tree over CatalogTreeModel, keeps the design's
 * controls anchored as it resizes, and wires buttons and menu items to handlers. Construction runs
 * FormCreate (prefix check, working folders, fetch) and then makes the installed-programs and
 * about windows; the first activation queues RefreshCatalogue, which loads, reconciles and calls
 * CheckStoreUpdate. A user's check action passes through VSTToggleCheck, which applies the policy
 * and redraws the selection summary once. The pop-up menu acts on the right-clicked application,
 * and its removal goes through AskAndRemove with the window's RemovalOptions.
 */
#include "Unit1.h"

#include "Unit2.h"
#include "app_instalados.h"
#include "common/error_box.h"
#include "common/qt_text.h"
#include "common/resources.h"
#include "core/catalogue/check_tracking.h"
#include "core/catalogue/selection_file.h"
#include "core/catalogue/selection_summary.h"
#include "core/policy/policy_catalogue.h"
#include "core/settings.h"
#include "mi_about.h"
#include "platform/folders.h"
#include "platform/registry.h"
#include "platform/wine_prefix.h"
#include "quenvo_version.h"
#include "reconciliation.h"
#include "ui_Unit1.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <stdexcept>
#include <string_view>

namespace quenvo {

// The unit's window pointers. TForm1's destructor resets Form1, and resets the child windows'
// pointers when it owns those windows, so WindowStore and the click handlers see null rather than
// a freed window.
TForm1* Form1 = nullptr;
TForm2* Form2 = nullptr;
TForm_app_instalados* Form_app_instalados = nullptr;
TForm_about* Form_about = nullptr;

// Prefers Form1's store and falls back to Form2's. With neither window it throws logic_error, and
// so does every accessor below that goes through it.
Store& WindowStore() {
    if (Form1 != nullptr) {
        return Form1->store();
    }
    if (Form2 != nullptr) {
        return Form2->store();
    }
    // A fault of the program: the design's names are read only while a window shows.
    throw std::logic_error("Ninguna ventana muestra la tienda.");
}

std::string& DownloadFolder() {
    return WindowStore().folders().downloadFolder;
}

std::string& PortableProgramsFolder() {
    return WindowStore().folders().portableProgramsFolder;
}

std::string& UnsafeFolderError() {
    return WindowStore().folders().unsafeError;
}

std::string StoreVersion() {
    // The design's text; the build holds it to the project's version.
    constexpr std::string_view kStoreVersion = "1.2";
    static_assert(kStoreVersion == QUENVO_VERSION, "StoreVersion differs from the project's");
    return std::string(kStoreVersion);
}

std::string CatalogFileName() {
    return StoreCatalogFileName();
}

std::string& CatalogUrl() {
    return WindowStore().catalogUrl();
}

// Unlike the other accessors this one needs Form1 itself; a program with only Form2 throws here.
bool& FirstActivation() {
    if (Form1 == nullptr) {
        throw std::logic_error("No hay ventana principal.");
    }
    return Form1->firstActivation();
}

CatalogueWalkState& CatalogueWalk() {
    return WindowStore().catalogueWalk();
}

// Resources load before setupUi so the design's pictures exist. The window height adds the menu
// bar's so the central widget starts at the designed size. A FormCreate error is shown without a
// parent and does not stop construction; the child windows are made in either case.
TForm1::TForm1(Store& store, QWidget* parent, RemovalOptions removal)
    : QMainWindow(parent), store_(store), removal_(std::move(removal)),
      ui_(std::make_unique<Ui::TForm1>()), model_(new CatalogTreeModel(store, this)) {
    EnsureResources();
    ui_->setupUi(this);
    applyDesign();
    ui_->Label3->adjustSize();
    // The client size the design's coordinates assume. layoutAnchoredControls moves controls by
    // the difference from it; for example, a client 951 wide gives dx 100.
    designedClientSize_ = QSize(851, 673);
    resize(designedClientSize_.width(),
           designedClientSize_.height() + menuBar()->sizeHint().height());
    connectTreeView();
    makePopupMenu();
    connectCommands();
    try {
        FormCreate();
    } catch (const std::exception& error) {
        ShowErrorBox(nullptr, error);
    }
    // The rest of the store expects both windows whenever the main window shows, also
    // when the catalogue could not be fetched.
    CreateChildWindows();
}

// Qt deletes the child windows after this body runs. A pointer is cleared only when this window is
// that child's parent, so a window owned by another parent keeps its pointer.
TForm1::~TForm1() {
    // The owned windows go with this one; the unit must not keep pointing at them.
    if (Form_app_instalados != nullptr && Form_app_instalados->parent() == this) {
        Form_app_instalados = nullptr;
    }
    if (Form_about != nullptr && Form_about->parent() == this) {
        Form_about = nullptr;
    }
    if (Form1 == this) {
        Form1 = nullptr;
    }
}

void TForm1::connectTreeView() {
    CatalogTreeView* tree = ui_->VST;
    tree->setModel(model_);
    tree->setupColumns();
    connect(tree, &CatalogTreeView::checkToggleRequested, this, &TForm1::VSTToggleCheck);
    // The view keeps its own hidden and expanded row state, so each change the model signals is
    // applied to the view's row here.
    connect(model_, &CatalogTreeModel::rowVisibilityChanged, tree,
            [tree](const QModelIndex& index, bool visible) {
                tree->setRowHidden(index.row(), index.parent(), !visible);
            });
    connect(
        model_, &CatalogTreeModel::rowExpansionChanged, tree,
        [tree](const QModelIndex& index, bool expanded) { tree->setExpanded(index, expanded); });
    connect(model_, &CatalogTreeModel::allRowsChanged, tree,
            [tree] { tree->viewport()->update(); });
    // After a rebuild, one walk over every node applies its visible and expanded flags to the new
    // rows.
    connect(model_, &CatalogTreeModel::treeRebuilt, tree, [this, tree] {
        catalogue().forEachNode([this, tree](CatalogNode& node) {
            const QModelIndex index = model_->indexOf(node);
            tree->setRowHidden(index.row(), index.parent(), !node.visible());
            tree->setExpanded(index, node.expanded());
        });
    });
    // What is shown decides what "Seleccionar actualizaciones" would tick.
    connect(model_, &CatalogTreeModel::updateOffersChanged, this, &TForm1::showUpdateCount);
    connect(model_, &CatalogTreeModel::rowExpansionChanged, this, &TForm1::showUpdateCount);
    connect(model_, &CatalogTreeModel::rowVisibilityChanged, this, &TForm1::showUpdateCount);
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tree, &QWidget::customContextMenuRequested, this, &TForm1::VSTContextMenu);
    // The user expands and collapses in the view; the store keeps the state the
    // summary and the hand-off read.
    connect(tree, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        if (CatalogNode* node = CatalogTreeModel::nodeOf(index)) {
            catalogue().setExpanded(*node, true);
        }
    });
    connect(tree, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        if (CatalogNode* node = CatalogTreeModel::nodeOf(index)) {
            catalogue().setExpanded(*node, false);
        }
    });
}

void TForm1::FormCreate() {
    // The walk counter is reset before anything can throw. A prefix problem throws before any
    // folder is made, the constructor catches it, and the catalogue is then not fetched.
    store_.catalogueWalk().ValueCounter = 0;
    // Nothing is made in a prefix that is not the user's, or whose drive C leads elsewhere;
    // the run lock refuses it again before any installation.
    if (const std::string problem = platform::winePrefixProblem(); !problem.empty()) {
        throw std::runtime_error(platform::winePrefixRefusalLine(problem));
    }
    RunFolders& folders = store_.folders();
    const platform::PreparedFolder download =
        platform::prepareDownloadFolder(platform::temporaryFolder());
    // The download path is kept even when preparing it failed, so FormCloseQuery still knows what
    // to remove.
    folders.downloadFolder = download.path;
    const platform::PreparedFolder portables = platform::preparePortableProgramsFolder();
    // An unusable portable-programs folder falls back to the default path; the error kept below
    // still blocks installing.
    folders.portableProgramsFolder =
        portables.usable() ? portables.path : platform::portableProgramsFolder();
    // The first error wins: the download folder's, then the portable folder's, and the store data
    // folder is checked only when both of those are empty.
    folders.unsafeError = !download.error.empty() ? download.error : portables.error;
    if (folders.unsafeError.empty()) {
        folders.unsafeError = platform::prepareStoreDataFolder().error;
    }
    if (!folders.unsafeError.empty()) {
        // The catalogue still loads and can be browsed; installing is refused at the hand-off.
        ShowErrorBox(nullptr, std::runtime_error(folders.unsafeError));
    }
    // Fetching goes ahead even with an unsafe folder; only installing is refused.
    store_.fetch();
}

// Each window is made only while its pointer is null, so a second call keeps the existing windows.
// Both are parented to this window.
void TForm1::CreateChildWindows() {
    if (Form_app_instalados == nullptr) {
        Form_app_instalados = new TForm_app_instalados(store_, this, removal_);
    }
    if (Form_about == nullptr) {
        Form_about = new TForm_about(this);
    }
}

// Every activation reaches FormActivate, which acts only on the first.
bool TForm1::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) {
        FormActivate();
    }
    return QMainWindow::event(event);
}

void TForm1::showEvent(QShowEvent* event) {
    // Centred on the desktop at its first show, with its final size, not placed by the
    // window manager.
    if (!centred_) {
        // Set before moving, so later shows keep the position the user gave.
        centred_ = true;
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    QMainWindow::showEvent(event);
    // A desktop without a window manager never activates a new window by itself; ask
    // for it, so that the first activation (and with it the catalogue) still comes.
    if (firstActivation_) {
        // Queued with zero delay so the request runs after the show has been processed.
        // firstActivation_ turns false at the first activation, so later shows do not ask again.
        QTimer::singleShot(0, this, [this] { activateWindow(); });
    }
}

void TForm1::FormActivate() {
    if (!firstActivation_) {
        return;
    }
    firstActivation_ = false;
    // Runs after the activation has been delivered, so the window is up while it loads.
    QTimer::singleShot(0, this, [this] { RefreshCatalogue(); });
}

// Any exception from the load, the reconciliation or the update check skips the remaining steps
// and is shown with this window as parent; the label then keeps the loaded text.
void TForm1::RefreshCatalogue() {
    try {
        ui_->Label3->setText(QStringLiteral("Lista de Programas Cargado !"));
        ui_->Label3->adjustSize();
        layoutAnchoredControls();
        store_.load();
        Delay(500);
        MarkInstalled();
        catalogue().refresh();
        CheckStoreUpdate();
    } catch (const std::exception& error) {
        ShowErrorBox(this, error);
    }
}

// Removes the temporary download folder whenever a path was set, and never refuses the close.
void TForm1::FormCloseQuery(bool& canClose) {
    if (!store_.folders().downloadFolder.empty()) {
        platform::removeDownloadFolder(store_.folders().downloadFolder);
    }
    canClose = true;
}

void TForm1::closeEvent(QCloseEvent* event) {
    bool canClose = true;
    FormCloseQuery(canClose);
    if (!canClose) {
        event->ignore();
        return;
    }
    // Accepting the close leads to TerminateApplication, so closing the main window ends the
    // program, not just this window.
    event->accept();
    TerminateApplication();
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    layoutAnchoredControls();
}

// Emulates anchors from the growth over the designed client. For example, a 951×723 client gives
// dx 100 and dy 50: the tree becomes 919×522 at (16, 92), and the buttons shift 100 right and 50
// down. An empty client, before the first show, is skipped.
void TForm1::layoutAnchoredControls() {
    const QSize client = ui_->centralwidget->size();
    if (client.isEmpty()) {
        return;
    }
    const int dx = client.width() - designedClientSize_.width();
    const int dy = client.height() - designedClientSize_.height();
    ui_->VST->setGeometry(16, 92, 819 + dx, 472 + dy);
    // Label3 keeps its right and bottom distances and grows to the left with its text.
    QLabel* label = ui_->Label3;
    const int right = 801 + 34 + dx;
    // The label's right edge stays at 835 + dx and it moves by its own width; for example, a
    // 200-pixel text puts it at 635 + dx.
    label->move(right - label->width(), 580 + dy);
    // Right-anchored controls keep their distance to the right edge; the command
    // buttons also to the bottom.
    ui_->BCButton1->move(603 + dx, 54);
    ui_->BitBtn8->move(230 + dx, 613 + dy);
    ui_->BitBtn7->move(363 + dx, 613 + dy);
    ui_->BitBtn6->move(531 + dx, 613 + dy);
    ui_->BitBtn5->move(665 + dx, 613 + dy);
}

namespace {

// The design gives type sizes as cell heights (ascent plus descent); the toolkit sizes
// fonts by their em, about 0.86 of that for the fonts we ship with.
int emPixels(int designHeight) {
    // Adding 50 before the integer division rounds to the nearest pixel: 16 gives 14, 13 gives 11,
    // 12 gives 10 and 11 gives 9.
    return (designHeight * 86 + 50) / 100;
}

// Only the pixel size and the weight change; the family and other attributes come from the
// widget's current font.
void setPixelFont(QWidget* widget, int designHeight, bool bold) {
    QFont font = widget->font();
    font.setPixelSize(emPixels(designHeight));
    font.setBold(bold);
    widget->setFont(font);
}

} // namespace

void TForm1::applyDesign() {
    setWindowIcon(QIcon(Picture("store_logo.png")));
    ui_->Image1->setPixmap(Picture("store_logo.png"));
    ui_->Image2->setPixmap(Picture("community_banner.png"));
    // The filter sends clicks on the banner picture to eventFilter, which calls Image2Click.
    ui_->Image2->installEventFilter(this);
    setPixelFont(ui_->Label1, 16, true);
    setPixelFont(ui_->Label2, 13, false);
    setPixelFont(ui_->BitBtn6, 13, false);
    setPixelFont(ui_->BitBtn5, 13, false);

    QPushButton* group = ui_->BCButton1;
    group->setIcon(QIcon(Picture("group_button.png")));
    group->setIconSize(QSize(20, 20));
    // The picture stands right of the caption.
    group->setLayoutDirection(Qt::RightToLeft);
    group->setFlat(true);
    // Normal, hover and pressed states use design heights 12, 13 and 11, that is 10, 11 and 9
    // pixels.
    group->setStyleSheet(
        QStringLiteral("QPushButton { background-color: #3B5998; border: 1px solid #3B5998;"
                       " border-radius: 1px; color: #FFFFFF; font-weight: bold; font-size: %1px;"
                       " padding: 0 2px; }"
                       "QPushButton:hover { background-color: #4B67A1; border-color: #4B67A1;"
                       " font-size: %2px; }"
                       "QPushButton:pressed { background-color: #6080C1; border-color: #6080C1;"
                       " color: #EBEBEB; font-size: %3px; }")
            .arg(emPixels(12))
            .arg(emPixels(13))
            .arg(emPixels(11)));

    const std::pair<QPushButton*, const char*> commands[] = {
        {ui_->BitBtn8, "button_clear.png"},
        {ui_->BitBtn7, "button_select_all.png"},
        {ui_->BitBtn6, "button_close.png"},
        {ui_->BitBtn5, "button_install.png"},
    };
    for (const auto& [button, name] : commands) {
        button->setIcon(QIcon(Picture(name)));
        button->setIconSize(QSize(24, 24));
    }
}

void TForm1::connectCommands() {
    connect(ui_->BitBtn1, &QPushButton::clicked, this, &TForm1::BitBtn1Click);
    connect(ui_->BitBtn2, &QPushButton::clicked, this, &TForm1::BitBtn2Click);
    connect(ui_->BitBtn3, &QPushButton::clicked, this, &TForm1::BitBtn3Click);
    connect(ui_->BitBtn4, &QPushButton::clicked, this, &TForm1::BitBtn4Click);
    connect(ui_->BitBtn5, &QPushButton::clicked, this, &TForm1::BitBtn5Click);
    connect(ui_->BitBtn6, &QPushButton::clicked, this, &TForm1::BitBtn6Click);
    connect(ui_->BitBtn7, &QPushButton::clicked, this, &TForm1::BitBtn7Click);
    connect(ui_->BitBtn8, &QPushButton::clicked, this, &TForm1::BitBtn8Click);
    connect(ui_->BitBtn12, &QPushButton::clicked, this, &TForm1::BitBtn12Click);
    connect(ui_->BCButton1, &QPushButton::clicked, this, &TForm1::BCButton1Click);
    connect(ui_->MenuItem4, &QAction::triggered, this, &TForm1::MenuItem4Click);
    connect(ui_->MenuItem6, &QAction::triggered, this, &TForm1::MenuItem6Click);
    connect(ui_->MenuItem7, &QAction::triggered, this, &TForm1::MenuItem7Click);
    connect(ui_->MenuItem11, &QAction::triggered, this, &TForm1::MenuItem11Click);
    connect(ui_->MenuItem12, &QAction::triggered, this, &TForm1::MenuItem12Click);
    connect(ui_->MenuItem13, &QAction::triggered, this, &TForm1::MenuItem13Click);
}

void TForm1::showSkipPolicy() {
    // The organisation decides whether versions may be skipped or held: the menu says so.
    const bool managed = !store_.policy().skipVersionAllowed();
    popupMenu1_->setToolTipsVisible(managed);
    // The first three items are the skip and hold choices; removal is not the policy's.
    const QList<QAction*> items = popupMenu1_->actions().mid(0, 3);
    for (QAction* item : items) {
        if (managed) {
            // Items are only disabled here, never enabled. VSTContextMenu sets each item's enabled
            // state first and calls this afterwards, so the policy overrides those states.
            item->setEnabled(false);
        }
        item->setToolTip(
            managed ? QString::fromUtf8(kManagedByOrganisation.data(),
                                        static_cast<qsizetype>(kManagedByOrganisation.size()))
                    : item->text());
    }
}

void TForm1::makePopupMenu() {
    popupMenu1_ = new QMenu(this);
    popupMenu1_->setObjectName(QStringLiteral("PopupMenu1"));
    const std::pair<const char*, void (TForm1::*)()> items[] = {
        {"Omitir esta version", &TForm1::MenuItem8Click},
        {"No buscar actualizaciones", &TForm1::MenuItem9Click},
        {"Volver a buscar actualizaciones", &TForm1::MenuItem10Click},
    };
    // The counter names the three choices MenuItem8 to MenuItem10. Removal is added last as
    // MenuItem14, so indexes 0 to 3 in VSTContextMenu follow this order.
    int number = 8;
    for (const auto& [caption, handler] : items) {
        QAction* item = popupMenu1_->addAction(QString::fromUtf8(caption));
        item->setObjectName(QStringLiteral("MenuItem%1").arg(number++));
        connect(item, &QAction::triggered, this, handler);
    }
    QAction* uninstall = popupMenu1_->addAction(QStringLiteral("Desinstalar"));
    uninstall->setObjectName(QStringLiteral("MenuItem14"));
    connect(uninstall, &QAction::triggered, this, &TForm1::MenuItem14Click);
    showSkipPolicy();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    // Only a left-button release on the banner is consumed; every other event goes on to the base
    // class.
    if (watched == ui_->Image2 && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        Image2Click();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::setSummaryText(const QString& text) {
    ui_->Label3->setText(text);
    // Resized to its new text before the layout, so the anchored label is placed by its new width.
    ui_->Label3->adjustSize();
    layoutAnchoredControls();
}

void TForm1::UpdateSelectionSummary() {
    // The summary is computed before the refresh. An exception reaches the caller, and each caller
    // here catches it and shows it.
    const SelectionSummary summary = ComputeSelectionSummary(catalogue());
    catalogue().refresh();
    setSummaryText(QString::fromStdString(SelectionSummaryText(summary, LocaleDecimalSeparator())));
}

void TForm1::CheckAll() {
    ::quenvo::CheckAll(catalogue());
    // The policy's exclusions are applied after ticking everything, so excluded applications end
    // up unticked.
    UncheckExcluded(catalogue(), store_.policy());
}

void TForm1::UncheckAll() {
    ::quenvo::UncheckAll(catalogue());
}

void TForm1::VSTChecking(CatalogNode& node, CheckState, bool& allowed) {
    // Only policy-excluded applications are refused; any other change keeps the `allowed` the
    // caller set.
    if (IsExcludedApplication(node, store_.policy())) {
        allowed = false;
    }
}

void TForm1::VSTChecked(CatalogNode&) {
    // Inside VSTToggleCheck a change only marks the summary as owed; outside it, each change
    // redraws the summary at once.
    if (summaryDeferred_) {
        summaryPending_ = true;
        return;
    }
    UpdateSelectionSummary();
}

void TForm1::VSTToggleCheck(const QModelIndex& index) {
    CatalogNode* node = CatalogTreeModel::nodeOf(index);
    if (node == nullptr) {
        return;
    }
    CheckEvents events;
    events.Checking = [this](CatalogNode& changing, CheckState state) {
        // Starts as allowed, so VSTChecking can only refuse a change.
        bool allowed = true;
        VSTChecking(changing, state, allowed);
        return allowed;
    };
    events.Checked = [this](CatalogNode& changed) { VSTChecked(changed); };
    // The flags are set before the toggle, so the many Checked events it raises produce at most
    // one summary, drawn after the exclusions have been applied.
    summaryDeferred_ = true;
    summaryPending_ = false;
    ToggleCheck(catalogue(), *node, events);
    // A category ticked as a whole leaves what the policy excludes unticked.
    UncheckExcluded(catalogue(), store_.policy());
    summaryDeferred_ = false;
    if (summaryPending_) {
        summaryPending_ = false;
        try {
            UpdateSelectionSummary();
        } catch (const std::exception& error) {
            ShowErrorBox(this, error);
        }
    }
}

void TForm1::BitBtn1Click() {
    // The child window may not exist yet, for example while the constructor is still running.
    if (Form_app_instalados != nullptr) {
        Form_app_instalados->show();
    }
}

void TForm1::BitBtn2Click() {
    RefreshCatalogue();
}

void TForm1::BitBtn3Click() {
    catalogue().expandAll();
}

void TForm1::BitBtn4Click() {
    catalogue().collapseAll();
}

void TForm1::BitBtn6Click() {
    close();
}

void TForm1::BitBtn7Click() {
    CheckAll();
    try {
        UpdateSelectionSummary();
    } catch (const std::exception& error) {
        ShowErrorBox(this, error);
    }
}

void TForm1::BitBtn8Click() {
    UncheckAll();
    try {
        UpdateSelectionSummary();
    } catch (const std::exception& error) {
        ShowErrorBox(this, error);
    }
}

void TForm1::BitBtn12Click() {
    MenuItem6Click();
}

void TForm1::MenuItem4Click() {
    BitBtn6Click();
}

void TForm1::MenuItem6Click() {
    if (Form_about != nullptr) {
        Form_about->exec();
    }
}

void TForm1::MenuItem7Click() {
    // SelectUpdates decides the ticks from the store's offers; the summary then shows the result.
    SelectUpdates(catalogue(), store_.offers());
    try {
        UpdateSelectionSummary();
    } catch (const std::exception& error) {
        ShowErrorBox(this, error);
    }
}

namespace {

// The selection file the user picks, in UTF-8; empty when the dialog is cancelled.
std::string chooseSelectionFile(QWidget* parent, QFileDialog::AcceptMode mode) {
    // Saving accepts a new name, while opening requires an existing file. The json suffix is added
    // to a name typed without one, and toStdString gives UTF-8.
    const bool saving = mode == QFileDialog::AcceptSave;
    QFileDialog dialog(
        parent, saving ? QStringLiteral("Guardar seleccion") : QStringLiteral("Abrir seleccion"),
        QString(), QStringLiteral("Selección de Quenvo (*.json);;Todos los archivos (*)"));
    dialog.setObjectName(QStringLiteral("SelectionDialog"));
    dialog.setAcceptMode(mode);
    dialog.setFileMode(saving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("json"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().front().toStdString();
}

} // namespace

void TForm1::MenuItem11Click() {
    const std::string path = chooseSelectionFile(this, QFileDialog::AcceptSave);
    if (path.empty()) {
        return;
    }
    // Only the applications ChosenApplications returns are written; a failed write names the path
    // in the box.
    if (!WriteSelectionFile(path, SelectionOf(ChosenApplications(catalogue())))) {
        ShowErrorBox(this,
                     std::runtime_error("No se pudo guardar la selección en «" + path + "»."));
    }
}

void TForm1::MenuItem12Click() {
    const std::string path = chooseSelectionFile(this, QFileDialog::AcceptOpen);
    if (path.empty()) {
        return;
    }
    SelectionResolution resolution;
    try {
        // A read or resolve failure leaves the ticks unchanged.
        resolution = ResolveSelection(catalogue(), ReadSelectionFile(path));
    } catch (const std::exception& error) {
        ShowErrorBox(this, error);
        return;
    }
    // Ticks are applied even when the resolution is incomplete. The problems are then listed in
    // one box that ends by saying the rest were ticked.
    TickExactly(catalogue(), resolution.applications);
    try {
        UpdateSelectionSummary();
    } catch (const std::exception& error) {
        ShowErrorBox(this, error);
    }
    if (!resolution.complete()) {
        std::string text;
        for (const std::string& line : SelectionProblemLines(resolution)) {
            text += line + "\n";
        }
        text += "Se han marcado las demás aplicaciones de la selección.";
        ShowErrorBox(this, std::runtime_error(text));
    }
}

void TForm1::showUpdateCount() {
    // Counted from the offers; the item is disabled at zero.
    const int count = CountShownUpdates(store_.offers());
    ui_->MenuItem7->setText(QStringLiteral("Seleccionar actualizaciones (%1)").arg(count));
    ui_->MenuItem7->setEnabled(count > 0);
}

void TForm1::VSTContextMenu(const QPoint& position) {
    CatalogTreeView* tree = ui_->VST;
    // Column 0 of the clicked row, so a click in any column finds the row's node. Only level-1
    // nodes get the menu; categories and empty space get none.
    const QModelIndex index = tree->indexAt(position).siblingAtColumn(0);
    const CatalogNode* node = CatalogTreeModel::nodeOf(index);
    if (node == nullptr || node->level() != 1) {
        return;
    }
    tree->setCurrentIndex(index);
    // Kept as a persistent index so the chosen item later acts on the same row, even if rows move.
    popupApplication_ = index;
    const UpdateChoices choices = UpdateChoicesFor(*node);
    const QList<QAction*> items = popupMenu1_->actions();
    items[0]->setEnabled(choices.skipVersion);
    items[1]->setEnabled(choices.hold);
    items[2]->setEnabled(choices.resume);
    // The state as last read: a right click reads no file.
    items[3]->setVisible(OffersRemoval(node->Entry, store_.state()));
    items[3]->setEnabled(!RemovalRunning());
    // Called after the choices are set so the policy's disabling wins.
    showSkipPolicy();
    popupMenu1_->popup(tree->viewport()->mapToGlobal(position));
}

void TForm1::chooseForPopupApplication(UpdateChoice choice) {
    // Does nothing when the saved index no longer gives a node, for example after a rebuild.
    if (const CatalogNode* node = CatalogTreeModel::nodeOf(popupApplication_)) {
        ChangeUpdateChoice(*node, choice);
    }
}

void TForm1::MenuItem8Click() {
    chooseForPopupApplication(UpdateChoice::SkipVersion);
}

void TForm1::MenuItem9Click() {
    chooseForPopupApplication(UpdateChoice::Hold);
}

void TForm1::MenuItem10Click() {
    chooseForPopupApplication(UpdateChoice::Resume);
}

void TForm1::MenuItem13Click() {
    BitBtn1Click();
}

void TForm1::MenuItem14Click() {
    const CatalogNode* node = CatalogTreeModel::nodeOf(popupApplication_);
    if (node == nullptr) {
        return;
    }
    RemovalTarget target;
    try {
        // Unlike the menu's visibility check, this step reads the state file and scans the
        // registry afresh. Any failure is shown, and no removal is offered.
        const std::unique_ptr<platform::RegistryReader> registry = platform::createRegistryReader();
        target =
            ApplicationRemoval(node->Entry, store_.readState(), ScanAllUninstallEntries(*registry));
    } catch (const std::exception& error) {
        ShowErrorBox(this, error);
        return;
    }
    AskAndRemove(this, store_, target, removal_);
}

void TForm1::Image2Click() {
    OpenAddress(settings::kCommunityBannerUrl);
}

void TForm1::BCButton1Click() {
    OpenAddress(settings::kCommunityGroupUrl);
}

} // namespace quenvo
