/*
 * Every 20 ms a timer looks for a visible modal message box, records its title, text and button
 * texts, and clicks the button the chooser names; failing that, the default button, or it rejects
 * the box when it has none.
 */
#include "support/qt/dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace quenvo::test {

DialogAnswerer::DialogAnswerer(std::function<QString(const SeenDialog&)> choose)
    : choose_(std::move(choose)), timer_(new QTimer()) {
    QObject::connect(timer_, &QTimer::timeout, [this] { poll(); });
    timer_->start(20);
}

DialogAnswerer::~DialogAnswerer() {
    // The timer has no parent, so it is deleted here; that stops the polling and drops its
    // connection to `poll`.
    delete timer_;
}

void DialogAnswerer::poll() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) {
        return;
    }
    SeenDialog dialog{box->windowTitle(), box->text(), {}};
    for (QAbstractButton* button : box->buttons()) {
        dialog.Buttons.push_back(button->text());
    }
    seen_.push_back(dialog);
    // No chooser, an empty answer or a text matching no button all fall through to the default
    // button.
    const QString wanted = choose_ ? choose_(dialog) : QString();
    for (QAbstractButton* button : box->buttons()) {
        if (!wanted.isEmpty() && button->text() == wanted) {
            button->click();
            return;
        }
    }
    if (QPushButton* fallback = box->defaultButton()) {
        fallback->click();
    } else {
        box->reject();
    }
}

} // namespace quenvo::test
