// The drawing of VDT's cells: the view paints the row's background and selection, the
// delegate the text of the cell in the model's colour (by status in the "estado" column),
// over a bar of the download's progress while the job downloads. GUI thread.
#pragma once

#include <QStyledItemDelegate>

namespace quenvo {

// The space kept between a cell's text and its left and right edges.
inline constexpr int kJobTextMargin = 4;
inline constexpr int kJobRowHeight = 22;

// Draws one cell's text into `cell` (its content rectangle) in `colour`.
void VDTDrawNode(QPainter& painter, const QRect& cell, const QFont& font, int column,
                 const QString& text, const QColor& colour);

// The bar's colours: a pale fill under black text, a quiet frame for the part to come.
inline constexpr QRgb kJobBarFill = 0xFFC6EFCE;
inline constexpr QRgb kJobBarFrame = 0xFFB4B4B4;

// Draws the bar of a download `fraction` (0 to 1) done into `cell`, a little inside its
// top and bottom so that the row's selection stays visible around it.
void DrawStatusBar(QPainter& painter, const QRect& cell, double fraction);

class TJobCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace quenvo
