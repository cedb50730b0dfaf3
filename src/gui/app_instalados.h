#pragma once

#include <QWidget>
#include <memory>

namespace Ui {
class TForm_app_instalados;
}

namespace quenvo {

class TForm_app_instalados : public QWidget {
    Q_OBJECT
  public:
    explicit TForm_app_instalados(QWidget* owner = nullptr);
    ~TForm_app_instalados() override;

    Ui::TForm_app_instalados& ui() { return *ui_; }

  private:
    std::unique_ptr<Ui::TForm_app_instalados> ui_;
};

} // namespace quenvo
