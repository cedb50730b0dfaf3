// The installed-programs window: the inventory of the registry's uninstall entries in
// lwInst, its count and a search by name. Its list is the store's only copy of the
// inventory; the reconciliation reads it. Everything here runs on the GUI thread.
#pragma once

#include "core/inventory/installed_program.h"

#include <QWidget>
#include <memory>
#include <string>
#include <vector>

namespace Ui {
class TForm_app_instalados;
}

namespace quenvo {

class TForm_app_instalados : public QWidget {
    Q_OBJECT
  public:
    // Builds the inventory from the registry. An error of the build is shown in the
    // standard error box; the window is made all the same with the rows read before it.
    explicit TForm_app_instalados(QWidget* owner = nullptr);
    ~TForm_app_instalados() override;

    Ui::TForm_app_instalados& ui() { return *ui_; }

    // The rows of lwInst, in list order.
    int rowCount() const;
    std::string rowCaption(int row) const;
    std::string rowVersion(int row) const;

    // "Buscar": the first row whose name holds the search text (ASCII letters compared
    // without case) is told in five message boxes.
    void BitBtn1Click();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void FormCreate();
    void fillList(const std::vector<TInstalledProgram>& rows);

    std::unique_ptr<Ui::TForm_app_instalados> ui_;
};

} // namespace quenvo
