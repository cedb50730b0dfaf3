// The view of the catalogue tree (VST): 22-pixel rows with grid lines, whole-row
// selection, hot tracking, no editing, and check boxes that a click or the space key
// asks to toggle. What a toggle does is left to the window (check tracking).
#pragma once

#include <QPersistentModelIndex>
#include <QStyledItemDelegate>
#include <QTreeView>

namespace quenvo {

// Paints a cell of VST: the row colours of selection and hot tracking, no focus
// rectangle, and the font colour the model asks for also on a selected row.
class CatalogItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int kRowHeight = 22;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

  signals:
    void checkBoxClicked(const QModelIndex& index);
};

class CatalogTreeView : public QTreeView {
    Q_OBJECT
  public:
    explicit CatalogTreeView(QWidget* parent = nullptr);

    // Applies the columns' widths and which of them show; call after setting the model.
    void setupColumns();

    static const QColor& gridColor();
    static const QColor& hotColor();
    static const QColor& selectionColor();

  signals:
    // A click on the check box of `index` (column 0), or the space key on its row.
    void checkToggleRequested(const QModelIndex& index);

  protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    QPersistentModelIndex hot_;
};

} // namespace quenvo
