#include "Unit1.h"

#include "app_instalados.h"
#include "common/error_box.h"
#include "core/catalogue/catalogue_fetch.h"
#include "core/settings.h"
#include "mi_about.h"
#include "platform/folders.h"
#include "reconciliation.h"
#include "ui_Unit1.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QTimer>

namespace quenvo {

TForm1* Form1 = nullptr;
TForm2* Form2 = nullptr;
TForm_app_instalados* Form_app_instalados = nullptr;
TForm_about* Form_about = nullptr;
std::string DownloadFolder;
std::string PortableProgramsFolder;
std::string StoreVersion;
std::string CatalogFileName;
std::string CatalogUrl;
bool FirstActivation = true;
CatalogueWalkState CatalogueWalk;

TForm1::TForm1(QWidget* parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::TForm1>()), model_(new CatalogTreeModel(this)) {
    ui_->setupUi(this);
    designedClientSize_ = QSize(851, 673);
    resize(designedClientSize_.width(),
           designedClientSize_.height() + menuBar()->sizeHint().height());
    connectTreeView();
    FirstActivation = true;
    try {
        FormCreate();
    } catch (const std::exception& error) {
        ShowErrorBox(nullptr, error);
    }
    // The rest of the store expects both windows whenever the main window shows, also
    // when the catalogue could not be fetched.
    CreateChildWindows();
}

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
    QTreeView* tree = ui_->VST;
    tree->setModel(model_);
    connect(model_, &CatalogTreeModel::rowVisibilityChanged, tree,
            [tree](const QModelIndex& index, bool visible) {
                tree->setRowHidden(index.row(), index.parent(), !visible);
            });
    connect(
        model_, &CatalogTreeModel::rowExpansionChanged, tree,
        [tree](const QModelIndex& index, bool expanded) { tree->setExpanded(index, expanded); });
    connect(model_, &CatalogTreeModel::allRowsChanged, tree,
            [tree] { tree->viewport()->update(); });
    connect(model_, &CatalogTreeModel::treeRebuilt, tree, [this, tree] {
        catalogue().forEachNode([this, tree](CatalogNode& node) {
            const QModelIndex index = model_->indexOf(node);
            tree->setRowHidden(index.row(), index.parent(), !node.visible());
            tree->setExpanded(index, node.expanded());
        });
    });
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
    connect(ui_->MenuItem4, &QAction::triggered, this, &QWidget::close);
}

std::string TForm1::CatalogFilePath() {
    return platform::programFolder() + CatalogFileName;
}

void TForm1::FormCreate() {
    StoreVersion = "1.2";
    CatalogFileName = "bdzal12.json";
    CatalogUrl = settings::catalogUrl();
    CatalogueWalk.ValueCounter = 0;
    DownloadFolder = platform::prepareDownloadFolder(platform::temporaryFolder());
    PortableProgramsFolder = platform::portableProgramsFolder();
    platform::createFolder(PortableProgramsFolder);
    FetchCatalogue(CatalogUrl, CatalogFilePath());
}

void TForm1::CreateChildWindows() {
    if (Form_app_instalados == nullptr) {
        Form_app_instalados = new TForm_app_instalados(this);
    }
    if (Form_about == nullptr) {
        Form_about = new TForm_about(this);
    }
}

bool TForm1::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) {
        FormActivate();
    }
    return QMainWindow::event(event);
}

void TForm1::FormActivate() {
    if (!FirstActivation) {
        return;
    }
    FirstActivation = false;
    // Runs after the activation has been delivered, so the window is up while it loads.
    QTimer::singleShot(0, this, [this] { RefreshCatalogue(); });
}

void TForm1::RefreshCatalogue() {
    try {
        ui_->Label3->setText(QStringLiteral("Lista de Programas Cargado !"));
        ui_->Label3->adjustSize();
        layoutAnchoredControls();
        LoadCatalogue(catalogue(), CatalogueWalk, CatalogFilePath());
        HideFirstCategory(catalogue());
        Delay(500);
        MarkInstalled();
        catalogue().refresh();
        CheckStoreUpdate();
    } catch (const std::exception& error) {
        ShowErrorBox(this, error);
    }
}

void TForm1::FormCloseQuery(bool& canClose) {
    platform::deleteFolderTree(DownloadFolder);
    canClose = true;
}

void TForm1::closeEvent(QCloseEvent* event) {
    bool canClose = true;
    FormCloseQuery(canClose);
    if (!canClose) {
        event->ignore();
        return;
    }
    event->accept();
    TerminateApplication();
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    layoutAnchoredControls();
}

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
    label->move(right - label->width(), 580 + dy);
}

} // namespace quenvo
