#pragma once

#include <QWidget>
#include <memory>

namespace Ui {
class TForm2;
}

namespace quenvo {

class TForm2 : public QWidget {
    Q_OBJECT
  public:
    explicit TForm2(QWidget* owner = nullptr);
    ~TForm2() override;

    Ui::TForm2& ui() { return *ui_; }

  private:
    std::unique_ptr<Ui::TForm2> ui_;
};

} // namespace quenvo
