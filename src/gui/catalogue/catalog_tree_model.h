// The item model that shows the catalogue tree store in VST: field i of a node's record
// in column i, and the node's check state. Hidden and expanded state live in the store;
// the model tells the view when they change.
#pragma once

#include "core/catalogue/catalog_tree.h"

#include <QAbstractItemModel>

namespace quenvo {

class CatalogTreeModel : public QAbstractItemModel, private CatalogTree::Listener {
    Q_OBJECT
  public:
    explicit CatalogTreeModel(QObject* parent = nullptr);
    ~CatalogTreeModel() override;

    CatalogTree& tree() { return tree_; }
    const CatalogTree& tree() const { return tree_; }

    QModelIndex indexOf(const CatalogNode& node, int column = 0) const;
    static CatalogNode* nodeOf(const QModelIndex& index);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

  signals:
    // The view must hide or show the node's row.
    void rowVisibilityChanged(const QModelIndex& index, bool visible);
    // The view must expand or collapse the node.
    void rowExpansionChanged(const QModelIndex& index, bool expanded);
    // The nodes were rebuilt: the view re-applies hidden rows and expansion.
    void treeRebuilt();
    // Every record may have changed: the view repaints.
    void allRowsChanged();

  private:
    void structureAboutToChange() override;
    void structureChanged() override;
    void nodeChanged(const CatalogNode& node) override;
    void visibilityChanged(const CatalogNode& node) override;
    void expansionChanged(const CatalogNode& node) override;
    void allNodesChanged() override;

    CatalogTree tree_;
};

} // namespace quenvo
