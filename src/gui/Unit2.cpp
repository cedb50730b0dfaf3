#include "Unit2.h"

#include "ui_Unit2.h"

namespace quenvo {

TForm2::TForm2(QWidget* owner) : QWidget(owner), ui_(std::make_unique<Ui::TForm2>()) {
    // An owned window is still a window of its own, not a child widget.
    setWindowFlag(Qt::Window);
    ui_->setupUi(this);
}

TForm2::~TForm2() = default;

} // namespace quenvo
