#include "mi_about.h"

#include "ui_mi_about.h"

namespace quenvo {

TForm_about::TForm_about(QWidget* owner)
    : QDialog(owner), ui_(std::make_unique<Ui::TForm_about>()) {
    // An owned window is still a window of its own, not a child widget.
    setWindowFlag(Qt::Window);
    ui_->setupUi(this);
}

TForm_about::~TForm_about() = default;

} // namespace quenvo
