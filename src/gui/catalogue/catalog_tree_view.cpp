/*
 * Sets up a QTreeView and its delegate for the catalogue: fixed-height rows, whole-row selection
 * with a light highlight, hot tracking of the row under the mouse, and grid lines drawn over each
 * row. Check boxes are never toggled here. The delegate emits checkBoxClicked when the left button
 * is released on the check indicator, the view forwards that as checkToggleRequested, and the
 * space key emits the same signal for column 0 of the current row. Whether a row has a box at all
 * is decided by the model's check-state role. setupColumns applies each column's width and whether
 * it is shown, once a model is attached.
 */
#include "catalogue/catalog_tree_view.h"

#include "core/catalogue/catalog_entry.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <array>

namespace quenvo {

namespace {

// Width of each column of the catalogue; 0 keeps the header's default width.
constexpr std::array<int, TCatalogEntry::kFieldCount> kColumnWidths = {
    250, 0, 100, 100, 120, 0, 120, 120, 0, 150, 120, 0, 0, 100,
    0,   0, 0,   0,   0,   0, 150, 0,   0, 0,   0,   0, 0,
};
// "Version Actual" (6) stands between "Instalado" and "Ultima Version", so that the
// installed and the listed version read side by side.
constexpr std::array<int, 5> kShownColumns = {0, 4, 6, 7, 10};

// This is a linear search over the five shown columns; any column not listed is hidden by
// setupColumns.
bool isShownColumn(int column) {
    for (int shown : kShownColumns) {
        if (shown == column) {
            return true;
        }
    }
    return false;
}

} // namespace

void CatalogItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    // Clearing the focus state keeps the style from drawing a focus rectangle around the cell.
    opt.state &= ~QStyle::State_HasFocus;
    // A selected row keeps the font colour of its kind (blue categories, plain
    // applications); the light selection colour leaves it readable.
    const QVariant foreground = index.data(Qt::ForegroundRole);
    // Cells with no foreground from the model fall back to the palette's ordinary text colour.
    const QBrush text = foreground.canConvert<QBrush>() ? foreground.value<QBrush>()
                                                        : opt.palette.brush(QPalette::Text);
    opt.palette.setBrush(QPalette::HighlightedText, text);
    QStyledItemDelegate::paint(painter, opt, index);
}

QSize CatalogItemDelegate::sizeHint(const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    // The width comes from the base delegate and the height is fixed, which matches the view's
    // uniform row heights.
    return {QStyledItemDelegate::sizeHint(option, index).width(), kRowHeight};
}

bool CatalogItemDelegate::editorEvent(QEvent* event, QAbstractItemModel*,
                                      const QStyleOptionViewItem& option,
                                      const QModelIndex& index) {
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick) {
        // Events other than mouse presses, releases and double-clicks are left to the view's
        // normal handling.
        return false;
    }
    // A cell outside column 0, or a row without a check state, lets the click select and expand as
    // usual.
    if (index.column() != 0 || !index.data(Qt::CheckStateRole).isValid()) {
        return false;
    }
    QStyleOptionViewItem opt = option;
    // Filling the option from the index places the check indicator exactly where it is painted, so
    // the hit test matches the drawing.
    initStyleOption(&opt, index);
    const QWidget* widget = opt.widget;
    const QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    const QRect box = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, widget);
    // The cast is sound because the event type has already been checked to be a mouse event.
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton || !box.contains(mouse->position().toPoint())) {
        return false;
    }
    // Only the release emits a signal, so a press followed by a release asks for one toggle.
    if (type == QEvent::MouseButtonRelease) {
        emit checkBoxClicked(index);
    }
    // Presses and double-clicks on the box are taken too: they neither select nor expand.
    return true;
}

CatalogTreeView::CatalogTreeView(QWidget* parent) : QTreeView(parent) {
    auto* delegate = new CatalogItemDelegate(this);
    setItemDelegate(delegate);
    // The delegate's click and the space key both reach the window through the same signal.
    connect(delegate, &CatalogItemDelegate::checkBoxClicked, this,
            &CatalogTreeView::checkToggleRequested);
    setUniformRowHeights(true);
    // Top-level rows show no expand arrows; rows open by double-click or through the model's
    // expansion signal.
    setRootIsDecorated(false);
    setIndentation(18);
    setItemsExpandable(true);
    setExpandsOnDoubleClick(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAllColumnsShowFocus(true);
    setMouseTracking(true);
    setSortingEnabled(false);
    setIconSize(QSize(16, 16));
    QPalette colours = palette();
    colours.setColor(QPalette::Highlight, selectionColor());
    // This is the default for selected text; the delegate overrides it per cell with the model's
    // foreground colour.
    colours.setColor(QPalette::HighlightedText, colours.color(QPalette::Text));
    colours.setColor(QPalette::Base, Qt::white);
    colours.setColor(QPalette::AlternateBase, Qt::white);
    setPalette(colours);
    // Sections are movable, so drawRow walks the columns in visual order.
    header()->setSectionsMovable(true);
    header()->setSectionResizeMode(QHeaderView::Interactive);
    header()->setStretchLastSection(false);
    header()->setHighlightSections(false);
    header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void CatalogTreeView::setupColumns() {
    QHeaderView* top = header();
    for (int column = 0; column < TCatalogEntry::kFieldCount; ++column) {
        const int width = kColumnWidths[static_cast<std::size_t>(column)];
        // A width of 0 keeps the header's default. For example, column 0 gets 250 and column 1
        // gets defaultSectionSize().
        top->resizeSection(column, width > 0 ? width : top->defaultSectionSize());
        // Every column not listed in kShownColumns is hidden, but it stays in the model.
        top->setSectionHidden(column, !isShownColumn(column));
    }
}

const QColor& CatalogTreeView::gridColor() {
    static const QColor color(226, 228, 232);
    return color;
}

const QColor& CatalogTreeView::hotColor() {
    static const QColor color(229, 243, 255);
    return color;
}

const QColor& CatalogTreeView::selectionColor() {
    static const QColor color(204, 232, 255);
    return color;
}

void CatalogTreeView::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    // The comparison uses row and parent, not column, so every cell of the hovered row is tinted.
    // A selected row keeps its selection colour instead.
    const bool hot = hot_.isValid() && hot_.row() == index.row() &&
                     hot_.parent() == index.parent() && !selectionModel()->isSelected(index);
    if (hot) {
        // The tint is filled before the base drawRow, so the cells paint on top of it.
        painter->fillRect(option.rect, hotColor());
    }
    QTreeView::drawRow(painter, option, index);
    // Grid lines: one under the row, one at the right edge of every shown column.
    painter->save();
    painter->setPen(gridColor());
    const QRect& row = option.rect;
    painter->drawLine(row.left(), row.bottom(), row.right(), row.bottom());
    const QHeaderView* top = header();
    // Visual order is walked because the sections are movable; hidden sections are skipped so they
    // draw no lines.
    for (int visual = 0; visual < top->count(); ++visual) {
        const int logical = top->logicalIndex(visual);
        if (top->isSectionHidden(logical)) {
            continue;
        }
        // Subtracting 1 keeps the line on the column's last pixel rather than the next column's
        // first.
        const int x = top->sectionViewportPosition(logical) + top->sectionSize(logical) - 1;
        painter->drawLine(x, row.top(), x, row.bottom());
    }
    painter->restore();
}

void CatalogTreeView::keyPressEvent(QKeyEvent* event) {
    // Only an unmodified space is taken; every other key goes to the base tree view.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier &&
        currentIndex().isValid()) {
        // The toggle always targets column 0, whichever cell of the row is current.
        const QModelIndex first = currentIndex().siblingAtColumn(0);
        if (first.data(Qt::CheckStateRole).isValid()) {
            emit checkToggleRequested(first);
        }
        // The key is accepted even on a row with no box, so the base view never acts on the space.
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void CatalogTreeView::mouseMoveEvent(QMouseEvent* event) {
    const QModelIndex under = indexAt(event->position().toPoint());
    // Moving within the same row changes nothing, so the view repaints only when the hovered row
    // changes.
    if (under.row() != hot_.row() || under.parent() != hot_.parent()) {
        hot_ = under;
        // The whole viewport is updated so that the previously hot row loses its tint too.
        viewport()->update();
    }
    QTreeView::mouseMoveEvent(event);
}

void CatalogTreeView::leaveEvent(QEvent* event) {
    if (hot_.isValid()) {
        // Clearing the hot row when the mouse leaves stops the last hovered row from staying
        // tinted.
        hot_ = QPersistentModelIndex();
        viewport()->update();
    }
    QTreeView::leaveEvent(event);
}

} // namespace quenvo
