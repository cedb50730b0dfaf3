// The main window: the catalogue tree and the unit-level state that the other windows
// read. Everything here runs on the GUI thread.
#pragma once

#include "catalogue/catalog_tree_model.h"
#include "common/delay.h"
#include "core/catalogue/catalogue_loader.h"
#include "core/inventory/update_offers.h"
#include "core/store/store.h"
#include "uninstall/window_removal.h"

#include <QMainWindow>
#include <QPersistentModelIndex>
#include <memory>
#include <string>

class QMenu;

namespace Ui {
class TForm1;
}

namespace quenvo {

class TForm1;
class TForm2;
class TForm_app_instalados;
class TForm_about;

// The windows of the main window's unit.
extern TForm1* Form1;
extern TForm2* Form2;
extern TForm_app_instalados* Form_app_instalados;
extern TForm_about* Form_about;

// The store that the windows show: Form1's, else Form2's (the same one in the program).
Store& WindowStore();

// The design's unit-level names of the main window's unit, each a thin accessor onto the
// store that the windows show or onto the main window.
std::string& DownloadFolder();
std::string& PortableProgramsFolder();
// Why the working folders may not be used (a folder that others may change), in Spanish;
// empty when they may. Nothing is installed while it is set.
std::string& UnsafeFolderError();
// The store's own version, "1.2".
std::string StoreVersion();
std::string CatalogFileName();
std::string& CatalogUrl();
// Until the main window's first activation has started the catalogue's load.
bool& FirstActivation();
// CurrentCategoryNode, CurrentEntry and ValueCounter of the catalogue walk.
CatalogueWalkState& CatalogueWalk();

class TForm1 : public QMainWindow {
    Q_OBJECT
  public:
    // The window of `store`, which outlives it; `removal` is what its removals (and those of
    // the installed-programs window it makes) do to the machine.
    explicit TForm1(Store& store, QWidget* parent = nullptr, RemovalOptions removal = {});
    ~TForm1() override;

    Store& store() { return store_; }
    CatalogTree& catalogue() { return store_.catalogue(); }
    CatalogTreeModel& catalogueModel() { return *model_; }
    Ui::TForm1& ui() { return *ui_; }

    // The catalogue load sequence: load, hide the first category, pause, reconcile.
    void RefreshCatalogue();
    // The path of the catalogue file beside the program.
    std::string CatalogFilePath() const { return store_.catalogPath(); }
    bool& firstActivation() { return firstActivation_; }

    // "Instalar Aplicaciones": turns the ticked, shown applications into jobs of the
    // installer window and starts their downloads (Unit1_handoff.cpp).
    void BitBtn5Click();

    // Shows in Label3 how many shown applications are ticked and their total size.
    // Raises InvalidIntegerError for a size that is not a number; Label3 then keeps
    // its text.
    void UpdateSelectionSummary();
    // Tick or untick every node directly, hidden and collapsed ones included.
    void CheckAll();
    void UncheckAll();

    // The tree's check events: every change is allowed; each change shows the summary.
    void VSTChecking(CatalogNode& node, CheckState newState, bool& allowed);
    void VSTChecked(CatalogNode& node);
    // A click on a check box or the space key: moves the node on, with tracking.
    void VSTToggleCheck(const QModelIndex& index);

    // Commands of the window.
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void BitBtn4Click();
    void BitBtn6Click();
    void BitBtn7Click();
    void BitBtn8Click();
    void BitBtn12Click();
    void MenuItem4Click();
    void MenuItem6Click();
    // "Seleccionar actualizaciones": unticks everything, ticks exactly the shown
    // applications with an update available, then shows the summary.
    void MenuItem7Click();
    // "Guardar seleccion…": writes the ticked, shown applications to a selection file the
    // user names.
    void MenuItem11Click();
    // "Abrir seleccion…": reads a selection file and ticks exactly its applications (and
    // shows them); what it names that the catalogue does not offer is told in an error box.
    void MenuItem12Click();
    // "Programas instalados…": shows the installed-programs window.
    void MenuItem13Click();

    // The catalogue's pop-up menu, for one application: "Omitir esta version" (MenuItem8),
    // "No buscar actualizaciones" (MenuItem9), "Volver a buscar actualizaciones"
    // (MenuItem10), each enabled when it makes a difference; "Desinstalar" (MenuItem14),
    // shown for an installed application.
    QMenu* PopupMenu1() const { return popupMenu1_; }
    void VSTContextMenu(const QPoint& position);
    void MenuItem8Click();
    void MenuItem9Click();
    void MenuItem10Click();
    // "Desinstalar": asks whether to remove the pop-up menu's application, and removes it.
    void MenuItem14Click();
    void Image2Click();
    void BCButton1Click();

  protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void FormCreate();
    void FormActivate();
    void FormCloseQuery(bool& canClose);
    void CreateChildWindows();
    void connectTreeView();
    void connectCommands();
    void applyDesign();
    void layoutAnchoredControls();
    void setSummaryText(const QString& text);
    void makePopupMenu();
    // Disables the pop-up menu's update choices, with the reason as their tooltip, where
    // the policy does not allow skipping or holding.
    void showSkipPolicy();
    // The caption of "Seleccionar actualizaciones" carries the number it would tick.
    void showUpdateCount();
    void chooseForPopupApplication(UpdateChoice choice);

    Store& store_;
    RemovalOptions removal_;
    std::unique_ptr<Ui::TForm1> ui_;
    CatalogTreeModel* model_;
    bool firstActivation_ = true;
    QMenu* popupMenu1_ = nullptr;
    // The application the pop-up menu was opened for; invalid once the tree is rebuilt.
    QPersistentModelIndex popupApplication_;
    QSize designedClientSize_;
    // While a user's check action runs, the summary is shown once at its end: the
    // tracking may raise VSTChecked for thousands of nodes, and only the last text
    // is ever seen.
    bool summaryDeferred_ = false;
    bool summaryPending_ = false;
    bool centred_ = false;
};

} // namespace quenvo
