/*
 * Shows the error's text, passed through net::WithoutUserInfoInText, in a modal critical box
 * titled with the application's display name.
 */
#include "common/error_box.h"

#include "core/net/address_display.h"

#include <QApplication>
#include <QMessageBox>

namespace quenvo {

void ShowErrorBox(QWidget* parent, const std::exception& error) {
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(),
                    QString::fromUtf8(net::WithoutUserInfoInText(error.what())), QMessageBox::Ok,
                    parent);
    box.setObjectName("ErrorBox");
    box.exec();
}

} // namespace quenvo
