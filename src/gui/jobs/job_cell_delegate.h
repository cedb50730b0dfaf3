// The drawing of VDT's cells: the view paints the row's background and selection, the
// delegate the text of the cell, coloured by status in the "estado" column. GUI thread.
#pragma once

#include <QStyledItemDelegate>

namespace quenvo {

// The space kept between a cell's text and its left and right edges.
inline constexpr int kJobTextMargin = 4;
inline constexpr int kJobRowHeight = 22;

// The text colour of column `column` for a cell showing `text`.
QColor JobTextColour(int column, const QString& text);

// Draws one cell's text into `cell` (its content rectangle).
void VDTDrawNode(QPainter& painter, const QRect& cell, const QFont& font, int column,
                 const QString& text);

class TJobCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace quenvo
