/*
 * Paints the job table's cells by hand: the style draws each row's background and selection with
 * the text removed, then, in column 3, the download bar goes on top, then the text, clipped inside
 * the margins. DrawStatusBar is also how TRunProgressBar draws the bar of the whole run.
 */
#include "jobs/job_cell_delegate.h"

#include "jobs/job_list_model.h"

#include <QApplication>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace quenvo {

void VDTDrawNode(QPainter& painter, const QRect& cell, const QFont& font, int column,
                 const QString& text, const QColor& colour) {
    if (column < 0 || column > 13 || text.isEmpty()) {
        return;
    }
    QRect rect = cell;
    rect.setTop(rect.top() + 2);
    // For example, a 7-pixel cell is narrower than 8, twice the margin, so nothing is drawn rather
    // than an inverted rectangle.
    if (rect.width() < 2 * kJobTextMargin) {
        return; // both edges meet in the middle: no room for any text
    }
    rect.adjust(kJobTextMargin, 0, -kJobTextMargin, 0);
    QFont plain = font;
    plain.setBold(false);
    // Font, pen and clip are changed below; save and restore hand the painter back unchanged for
    // the next cell.
    painter.save();
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.setFont(plain);
    painter.setPen(colour);
    painter.setClipRect(rect, Qt::IntersectClip);
    // With TextShowMnemonic an "&" in the text is not drawn and the character after it is
    // underlined.
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextShowMnemonic,
                     text);
    painter.restore();
}

void DrawStatusBar(QPainter& painter, const QRect& cell, double fraction) {
    // One pixel in at the sides and three at top and bottom; a bar under 3 by 3 has no inside to
    // fill.
    const QRect bar = cell.adjusted(1, 3, -1, -3);
    if (bar.width() < 3 || bar.height() < 3) {
        return;
    }
    // Plain fills only: the bar is painted for every report of a downloading job.
    const QColor frame(kJobBarFrame);
    painter.fillRect(bar.left(), bar.top(), bar.width(), 1, frame);
    painter.fillRect(bar.left(), bar.bottom(), bar.width(), 1, frame);
    painter.fillRect(bar.left(), bar.top() + 1, 1, bar.height() - 2, frame);
    painter.fillRect(bar.right(), bar.top() + 1, 1, bar.height() - 2, frame);
    const int inside = bar.width() - 2;
    const auto filled =
        static_cast<int>(std::lround(std::clamp(fraction, 0.0, 1.0) * static_cast<double>(inside)));
    painter.fillRect(bar.left() + 1, bar.top() + 1, filled, bar.height() - 2, QColor(kJobBarFill));
}

void TJobCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    // Kept before it is cleared, so only the style's drawing loses it.
    const QString text = background.text;
    // The view's style paints the row's background and selection; the text is ours.
    background.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);
    // Behind the text, so that the design's words and colours stay on top.
    if (index.column() == 3) {
        const QVariant fraction = index.data(kJobProgressRole);
        if (fraction.isValid()) {
            DrawStatusBar(*painter, option.rect, fraction.toDouble());
        }
    }
    const QVariant colour = index.data(Qt::ForegroundRole);
    VDTDrawNode(*painter, option.rect, option.font, index.column(), text,
                colour.isValid() ? colour.value<QColor>() : QColor(0, 0, 0));
}

QSize TJobCellDelegate::sizeHint(const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Every row is 22 pixels high, whatever the font asks for.
    size.setHeight(kJobRowHeight);
    return size;
}

} // namespace quenvo
