// The item model that shows the catalogue tree store in VST: field i of a node's record
// in column i, and the node's check state. Hidden and expanded state live in the store;
// the model tells the view when they change. It also shows the store's update offers of the
// last reconciliation: an available update draws "Ultima Version" in bold dark orange, and
// every assessed application explains its state in its tooltip.
#pragma once

#include "core/catalogue/catalog_tree.h"
#include "core/inventory/update_offers.h"
#include "core/store/store.h"

#include <QAbstractItemModel>
#include <QColor>

namespace quenvo {

class CatalogTreeModel : public QAbstractItemModel, private CatalogTree::Listener {
    Q_OBJECT
  public:
    // The model of the catalogue of `store`, which outlives it.
    explicit CatalogTreeModel(Store& store, QObject* parent = nullptr);
    ~CatalogTreeModel() override;

    CatalogTree& tree() { return store_.catalogue(); }
    const CatalogTree& tree() const { return store_.catalogue(); }

    // The colour of "Ultima Version" when an update is available.
    static const QColor& updateColor();

    // The store's offers have changed: shows them. The store drops them whenever the tree is
    // rebuilt.
    void showUpdateOffers();
    const UpdateOffers& updateOffers() const { return store_.offers(); }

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
    // The update offers were replaced or dropped.
    void updateOffersChanged();

  private:
    void structureAboutToChange() override;
    void structureChanged() override;
    void nodeChanged(const CatalogNode& node) override;
    void visibilityChanged(const CatalogNode& node) override;
    void expansionChanged(const CatalogNode& node) override;
    void allNodesChanged() override;

    static constexpr int kLatestVersionColumn = 7;
    bool showsAvailableUpdate(const CatalogNode& node, int column) const;

    Store& store_;
    bool offersDropped_ = false;
};

} // namespace quenvo
