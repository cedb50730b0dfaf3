#include "jobs/run_progress_bar.h"

#include "jobs/job_cell_delegate.h"

#include <QPainter>

namespace quenvo {

TRunProgressBar::TRunProgressBar(QWidget* parent) : QProgressBar(parent) {
    // Every pixel is painted here: the window behind need not be painted first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TRunProgressBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = rect();
    painter.fillRect(area, palette().color(QPalette::Base));
    const int range = maximum() - minimum();
    const double fraction =
        range > 0 ? static_cast<double>(value() - minimum()) / static_cast<double>(range) : 0.0;
    DrawStatusBar(painter, area, fraction);
    painter.setPen(QColor(0, 0, 0));
    painter.drawText(area, Qt::AlignCenter | Qt::TextSingleLine, text());
}

} // namespace quenvo
