// The installed-programs window: the store's inventory of the registry's uninstall entries
// shown in lwInst, its count and a search by name. The inventory itself is the store's; the
// reconciliation reads it there. Everything here runs on the GUI thread.
#pragma once

#include "core/inventory/installed_program.h"
#include "core/store/store.h"
#include "uninstall/window_removal.h"

#include <QWidget>
#include <memory>
#include <string>
#include <vector>

namespace Ui {
class TForm_app_instalados;
}

namespace quenvo {

// Reads the registry's uninstall entries into the store's inventory, sorted by name with the
// user's collation. Raises the error of the scan, with the rows read before it kept.
void ScanInventory(Store& store);

class TForm_app_instalados : public QWidget {
    Q_OBJECT
  public:
    // Builds the store's inventory from the registry and shows it. An error of the build is
    // shown in the standard error box; the window is made all the same with the rows read
    // before it.
    // `removal` is what "Desinstalar" does to the machine.
    explicit TForm_app_instalados(Store& store, QWidget* owner = nullptr,
                                  RemovalOptions removal = {});
    ~TForm_app_instalados() override;

    // Reads the registry again into the store's inventory and shows it. Raises the error of
    // the scan, with the rows read before it shown.
    void RefreshInventory();

    Ui::TForm_app_instalados& ui() { return *ui_; }
    Store& store() { return store_; }

    // The rows of lwInst, in list order.
    int rowCount() const;
    std::string rowCaption(int row) const;
    std::string rowVersion(int row) const;

    // "Buscar": the first row whose name holds the search text (ASCII letters compared
    // without case) is told in five message boxes.
    void BitBtn1Click();
    // "Desinstalar": asks whether to remove the selected program, and removes it (see
    // AskAndRemove); the list follows.
    void BitBtn2Click();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void FormCreate();
    void fillList(const std::vector<TInstalledProgram>& rows);

    Store& store_;
    std::unique_ptr<Ui::TForm_app_instalados> ui_;
    RemovalOptions removal_;
};

} // namespace quenvo
