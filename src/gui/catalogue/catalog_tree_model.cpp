/*
 * Adapts the store's catalogue tree to Qt's item model: each index carries a pointer to its
 * CatalogNode, its row is the node's place among its siblings, and its column is a field of the
 * node's entry. The model registers as the tree's listener for its whole lifetime and turns the
 * tree's notifications into Qt resets, dataChanged and its own signals to the view. data() draws
 * on the entry's fields, the image list, the store's policy and the store's update offers to
 * choose text, icon, font, colour, tooltip and check state. A rebuild drops the offers inside the
 * reset and announces that only after the reset has ended.
 */
#include "catalogue/catalog_tree_model.h"

#include "catalogue/image_list.h"
#include "core/policy/policy_catalogue.h"

#include <QColor>
#include <QFont>
#include <utility>

namespace quenvo {

CatalogTreeModel::CatalogTreeModel(Store& store, QObject* parent)
    : QAbstractItemModel(parent), store_(store) {
    tree().setListener(this);
}

CatalogTreeModel::~CatalogTreeModel() {
    // Detaching here keeps the tree from calling back into a model that no longer exists.
    tree().setListener(nullptr);
}

CatalogNode* CatalogTreeModel::nodeOf(const QModelIndex& index) {
    // The pointer is put there by index() and indexOf(); an invalid index stands for the invisible
    // root and yields null.
    return index.isValid() ? static_cast<CatalogNode*>(index.internalPointer()) : nullptr;
}

const QColor& CatalogTreeModel::updateColor() {
    static const QColor color(0xC0, 0x58, 0x00);
    return color;
}

void CatalogTreeModel::showUpdateOffers() {
    emit allRowsChanged();
    emit updateOffersChanged();
}

QModelIndex CatalogTreeModel::indexOf(const CatalogNode& node, int column) const {
    // The row comes from node.index(), the node's place among its siblings. The const_cast is
    // needed because Qt stores a non-const pointer, and nothing here changes the node through it.
    return createIndex(node.index(), column, const_cast<CatalogNode*>(&node));
}

QModelIndex CatalogTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0 || column >= TCatalogEntry::kFieldCount) {
        return {};
    }
    const CatalogNode* parentNode = nodeOf(parent);
    // A null parent node is the root, whose rows are the tree's top-level nodes.
    const auto& siblings = parentNode != nullptr ? parentNode->children() : tree().topLevel();
    if (static_cast<std::size_t>(row) >= siblings.size()) {
        return {};
    }
    // The index carries the child node itself, not its parent; parent() recovers the parent
    // through node->parent().
    return createIndex(row, column, siblings[static_cast<std::size_t>(row)].get());
}

QModelIndex CatalogTreeModel::parent(const QModelIndex& child) const {
    const CatalogNode* node = nodeOf(child);
    // A top-level node has no parent node, so its parent is the invalid root index.
    if (node == nullptr || node->parent() == nullptr) {
        return {};
    }
    return indexOf(*node->parent());
}

int CatalogTreeModel::rowCount(const QModelIndex& parent) const {
    // Only column 0 cells have children, so the view never repeats a subtree under the other
    // columns.
    if (parent.isValid() && parent.column() != 0) {
        return 0;
    }
    const CatalogNode* node = nodeOf(parent);
    return static_cast<int>(node != nullptr ? node->children().size() : tree().topLevel().size());
}

int CatalogTreeModel::columnCount(const QModelIndex&) const {
    return TCatalogEntry::kFieldCount;
}

QVariant CatalogTreeModel::data(const QModelIndex& index, int role) const {
    const CatalogNode* node = nodeOf(index);
    if (node == nullptr) {
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
        // A null field means the column has no text, and the placeholder is shown instead.
        if (const std::string* text = node->Entry.field(index.column())) {
            return QString::fromUtf8(text->data(), static_cast<qsizetype>(text->size()));
        }
        return QStringLiteral("Node");
    case Qt::DecorationRole:
        if (index.column() == 0) {
            // Only column 0 shows an icon; an ImageIndex outside the list gives a null pixmap,
            // which shows nothing.
            const QPixmap picture = ImageList1(node->Entry.ImageIndex);
            if (!picture.isNull()) {
                return picture;
            }
        }
        return {};
    case Qt::FontRole: {
        // Only the style bits are set, so the tree's own font supplies the rest.
        QFont font;
        // Top-level categories are bold and italic. Deeper rows are bold only in the
        // latest-version cell when an update is available.
        if (node->level() == 0) {
            font.setBold(true);
            font.setItalic(true);
        } else {
            font.setItalic(false);
            if (showsAvailableUpdate(*node, index.column())) {
                font.setBold(true);
            }
        }
        return font;
    }
    case Qt::ForegroundRole:
        if (node->level() == 0) {
            // Top-level rows are drawn in blue; other rows keep the view's text colour unless they
            // show an available update.
            return QColor(87, 130, 242);
        }
        if (showsAvailableUpdate(*node, index.column())) {
            return updateColor();
        }
        return {};
    case Qt::ToolTipRole:
        // The policy's exclusion note takes precedence over any update offer's note.
        if (IsExcludedApplication(*node, store_.policy())) {
            return QString::fromUtf8(kManagedByOrganisation.data(),
                                     static_cast<qsizetype>(kManagedByOrganisation.size()));
        }
        // Offers are keyed by node pointer, which is why they cannot outlive a rebuild of the
        // nodes.
        if (const auto found = updateOffers().find(node); found != updateOffers().end()) {
            return QString::fromStdString(found->second.note);
        }
        return {};
    case Qt::CheckStateRole:
        // Only column 0 of levels 0 and 1 has a check box. An invalid value here tells the view
        // that the row has nothing to toggle.
        if (index.column() != 0 || node->level() > 1) {
            return {};
        }
        switch (node->checkState()) {
        case CheckState::Checked:
            return Qt::Checked;
        case CheckState::Mixed:
            return Qt::PartiallyChecked;
        case CheckState::Unchecked:
            return Qt::Unchecked;
        }
        return {};
    default:
        return {};
    }
}

QVariant CatalogTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && (role == Qt::DisplayRole || role == Qt::ToolTipRole)) {
        return QString::fromUtf8(TCatalogEntry::columnCaption(section));
    }
    return QAbstractItemModel::headerData(section, orientation, role);
}

bool CatalogTreeModel::showsAvailableUpdate(const CatalogNode& node, int column) const {
    // For example, column 7 of a node with an available update gives true, so data() draws it bold
    // in updateColor().
    return column == kLatestVersionColumn && IsUpdateAvailable(updateOffers(), node);
}

Qt::ItemFlags CatalogTreeModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    // An application the policy excludes is shown greyed: it cannot be ticked.
    const CatalogNode* node = nodeOf(index);
    if (node != nullptr && IsExcludedApplication(*node, store_.policy())) {
        return Qt::ItemIsSelectable;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void CatalogTreeModel::structureAboutToChange() {
    // The reset must begin before the offers go, while the view still holds indexes into the old
    // nodes.
    beginResetModel();
    // The offers point at the nodes that are about to go.
    store_.dropOffers();
    // The flag carries the drop over to structureChanged, so updateOffersChanged is emitted only
    // once the new nodes are in place.
    offersDropped_ = true;
}

void CatalogTreeModel::structureChanged() {
    endResetModel();
    emit treeRebuilt();
    // std::exchange clears the flag, so each drop is announced exactly once.
    if (std::exchange(offersDropped_, false)) {
        emit updateOffersChanged();
    }
}

void CatalogTreeModel::nodeChanged(const CatalogNode& node) {
    // The range spans the row from the first field column to the last, so every cell repaints.
    emit dataChanged(indexOf(node, 0), indexOf(node, TCatalogEntry::kFieldCount - 1));
}

void CatalogTreeModel::visibilityChanged(const CatalogNode& node) {
    // Qt models have no notion of hidden or expanded rows, so these travel through the model's own
    // signals for the view to apply.
    emit rowVisibilityChanged(indexOf(node), node.visible());
}

void CatalogTreeModel::expansionChanged(const CatalogNode& node) {
    emit rowExpansionChanged(indexOf(node), node.expanded());
}

void CatalogTreeModel::allNodesChanged() {
    emit allRowsChanged();
}

} // namespace quenvo
