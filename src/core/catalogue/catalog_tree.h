// The catalogue tree store: categories at level 0, applications under them, each node
// owning its TCatalogEntry, with the check, visible and expanded state the view shows.
// Used on the GUI thread only.
#pragma once

#include "core/catalogue/catalog_entry.h"

#include <functional>
#include <memory>
#include <vector>

namespace quenvo {

enum class CheckState { Unchecked, Checked, Mixed };

class CatalogTree;

class CatalogNode {
  public:
    TCatalogEntry Entry;

    CatalogNode* parent() const { return parent_; }
    int level() const;
    // Index among the node's siblings.
    int index() const { return index_; }
    const std::vector<std::unique_ptr<CatalogNode>>& children() const { return children_; }

    CheckState checkState() const { return checkState_; }
    bool visible() const { return visible_; }
    bool expanded() const { return expanded_; }

  private:
    friend class CatalogTree;
    CatalogNode* parent_ = nullptr;
    int index_ = 0;
    CheckState checkState_ = CheckState::Unchecked;
    bool visible_ = true;
    bool expanded_ = false;
    std::vector<std::unique_ptr<CatalogNode>> children_;
};

class CatalogTree {
  public:
    // Told about every change, so that a view can follow the store.
    class Listener {
      public:
        virtual ~Listener() = default;
        // Nodes are about to be removed or added; `structureChanged` follows.
        virtual void structureAboutToChange() = 0;
        virtual void structureChanged() = 0;
        // A node's record or check state changed.
        virtual void nodeChanged(const CatalogNode& node) = 0;
        virtual void visibilityChanged(const CatalogNode& node) = 0;
        virtual void expansionChanged(const CatalogNode& node) = 0;
        // Any record or check state may have changed.
        virtual void allNodesChanged() = 0;
    };

    // While a batch is open, structure changes are announced once, when it closes.
    class Batch {
      public:
        explicit Batch(CatalogTree& tree);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

      private:
        CatalogTree& tree_;
    };

    void setListener(Listener* listener) { listener_ = listener; }

    void clear();
    // Adds a node after the last child of `parent` (at the top level when null).
    CatalogNode* addChild(CatalogNode* parent);

    const std::vector<std::unique_ptr<CatalogNode>>& topLevel() const { return roots_; }
    bool empty() const { return roots_.empty(); }
    std::size_t nodeCount() const { return nodeCount_; }

    // Pre-order over every node: a category, then its applications, then the next one.
    void forEachNode(const std::function<void(CatalogNode&)>& visit) const;
    // The same order over shown nodes only: visible, under visible and expanded ancestors.
    void forEachShownNode(const std::function<void(CatalogNode&)>& visit) const;
    static bool isShown(const CatalogNode& node);

    // Direct writes: no propagation to parents or children.
    void setCheckState(CatalogNode& node, CheckState state);
    void setVisible(CatalogNode& node, bool visible);
    void setExpanded(CatalogNode& node, bool expanded);
    void expandAll();
    void collapseAll();
    // Announces a change of a node's record.
    void entryChanged(const CatalogNode& node);
    // Announces that every record may have changed.
    void refresh();

  private:
    void beginStructureChange();
    void endStructureChange();

    std::vector<std::unique_ptr<CatalogNode>> roots_;
    std::size_t nodeCount_ = 0;
    Listener* listener_ = nullptr;
    int batchDepth_ = 0;
    bool batchChanged_ = false;
};

} // namespace quenvo
