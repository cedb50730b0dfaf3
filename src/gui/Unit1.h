// The main window: the catalogue tree and the unit-level state that the other windows
// read. Everything here runs on the GUI thread.
#pragma once

#include "catalogue/catalog_tree_model.h"
#include "common/delay.h"
#include "core/catalogue/catalogue_loader.h"

#include <QMainWindow>
#include <memory>
#include <string>

namespace Ui {
class TForm1;
}

namespace quenvo {

class TForm1;
class TForm2;
class TForm_app_instalados;
class TForm_about;

// Unit-level state of the main window's unit.
extern TForm1* Form1;
extern TForm2* Form2;
extern TForm_app_instalados* Form_app_instalados;
extern TForm_about* Form_about;
extern std::string DownloadFolder;
extern std::string PortableProgramsFolder;
extern std::string StoreVersion;
extern std::string CatalogFileName;
extern std::string CatalogUrl;
extern bool FirstActivation;
// CurrentCategoryNode, CurrentEntry and ValueCounter of the catalogue walk.
extern CatalogueWalkState CatalogueWalk;

class TForm1 : public QMainWindow {
    Q_OBJECT
  public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    CatalogTree& catalogue() { return model_->tree(); }
    CatalogTreeModel& catalogueModel() { return *model_; }
    Ui::TForm1& ui() { return *ui_; }

    // The catalogue load sequence: load, hide the first category, pause, reconcile.
    void RefreshCatalogue();
    // The path of the catalogue file beside the program.
    static std::string CatalogFilePath();

    // "Instalar Aplicaciones": turns the ticked, shown applications into jobs of the
    // installer window and starts their downloads (Unit1_handoff.cpp).
    void BitBtn5Click();

  protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void FormCreate();
    void FormActivate();
    void FormCloseQuery(bool& canClose);
    void CreateChildWindows();
    void connectTreeView();
    void layoutAnchoredControls();

    std::unique_ptr<Ui::TForm1> ui_;
    CatalogTreeModel* model_;
    QSize designedClientSize_;
};

} // namespace quenvo
