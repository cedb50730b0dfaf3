#include "app_instalados.h"

#include "ui_app_instalados.h"

namespace quenvo {

TForm_app_instalados::TForm_app_instalados(QWidget* owner)
    : QWidget(owner), ui_(std::make_unique<Ui::TForm_app_instalados>()) {
    // An owned window is still a window of its own, not a child widget.
    setWindowFlag(Qt::Window);
    ui_->setupUi(this);
}

TForm_app_instalados::~TForm_app_instalados() = default;

} // namespace quenvo
