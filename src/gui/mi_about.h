// The about window: the maker's name, credits, contact addresses that copy with one
// click, and pictures that open the maker's pages. Everything runs on the GUI thread.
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

    void FormCreate();
    void Label3Click();
    void Image2Click();
    void Image3Click();
    void Image4Click();
    void Image5Click();
    void Image6Click();
    void Image7Click();
    void Image8Click();
    void Image9Click();
    void Image10Click();
    void SpeedButton1Click();
    // Copy the address of Edit1 / Edit2 and show "Copiado..." for a second.
    void BitBtn1Click();
    void BitBtn2Click();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void applyDesign();

    std::unique_ptr<Ui::TForm_about> ui_;
};

} // namespace quenvo
