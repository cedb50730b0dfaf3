#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TForm_about;
}

namespace quenvo {

class TForm_about : public QDialog {
    Q_OBJECT
  public:
    explicit TForm_about(QWidget* owner = nullptr);
    ~TForm_about() override;

    Ui::TForm_about& ui() { return *ui_; }

  private:
    std::unique_ptr<Ui::TForm_about> ui_;
};

} // namespace quenvo
