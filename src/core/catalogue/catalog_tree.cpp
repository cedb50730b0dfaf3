/*
 * Keeps the catalogue tree and reports each change to an optional listener so that a view can
 * follow it. The structure changes, clear and addChild, are bracketed by an about-to-change call
 * and a changed call. Inside an open Batch, which may be nested, only the first change announces
 * about-to-change, and the outermost close announces changed once. The check, visibility and
 * expansion setters write directly and report only real changes.
 */
#include "core/catalogue/catalog_tree.h"

namespace quenvo {

// Counts ancestors: a category at the top is level 0, an application under it is level 1.
int CatalogNode::level() const {
    int level = 0;
    for (const CatalogNode* node = parent_; node != nullptr; node = node->parent_) {
        ++level;
    }
    return level;
}

CatalogTree::Batch::Batch(CatalogTree& tree) : tree_(tree) {
    // Only the outermost batch resets the changed flag, so nested batches share one announcement.
    if (tree_.batchDepth_++ == 0) {
        tree_.batchChanged_ = false;
    }
}

CatalogTree::Batch::~Batch() {
    if (--tree_.batchDepth_ == 0 && tree_.batchChanged_ && tree_.listener_ != nullptr) {
        tree_.listener_->structureChanged();
    }
}

void CatalogTree::beginStructureChange() {
    if (listener_ == nullptr) {
        return;
    }
    // Outside a batch every change is announced; inside one only the first is, which also sets the
    // flag the closing batch checks.
    if (batchDepth_ == 0) {
        listener_->structureAboutToChange();
    } else if (!batchChanged_) {
        batchChanged_ = true;
        listener_->structureAboutToChange();
    }
}

void CatalogTree::endStructureChange() {
    if (listener_ != nullptr && batchDepth_ == 0) {
        listener_->structureChanged();
    }
}

void CatalogTree::clear() {
    beginStructureChange();
    roots_.clear();
    nodeCount_ = 0;
    endStructureChange();
}

CatalogNode* CatalogTree::addChild(CatalogNode* parent) {
    beginStructureChange();
    auto& siblings = parent != nullptr ? parent->children_ : roots_;
    auto node = std::make_unique<CatalogNode>();
    node->parent_ = parent;
    // index_ is the sibling count before the push, so it equals the node's position.
    node->index_ = static_cast<int>(siblings.size());
    siblings.push_back(std::move(node));
    ++nodeCount_;
    CatalogNode* added = siblings.back().get();
    endStructureChange();
    return added;
}

namespace {

void walk(const std::vector<std::unique_ptr<CatalogNode>>& nodes, bool shownOnly,
          const std::function<void(CatalogNode&)>& visit) {
    for (const auto& node : nodes) {
        // A hidden node is skipped along with all its children; a shown one is entered only when
        // it is expanded.
        if (shownOnly && !node->visible()) {
            continue;
        }
        visit(*node);
        if (!shownOnly || node->expanded()) {
            walk(node->children(), shownOnly, visit);
        }
    }
}

} // namespace

void CatalogTree::forEachNode(const std::function<void(CatalogNode&)>& visit) const {
    walk(roots_, false, visit);
}

void CatalogTree::forEachShownNode(const std::function<void(CatalogNode&)>& visit) const {
    walk(roots_, true, visit);
}

bool CatalogTree::isShown(const CatalogNode& node) {
    if (!node.visible()) {
        return false;
    }
    // Same rule as forEachShownNode: every ancestor must be visible and expanded.
    for (const CatalogNode* up = node.parent(); up != nullptr; up = up->parent()) {
        if (!up->visible() || !up->expanded()) {
            return false;
        }
    }
    return true;
}

void CatalogTree::setCheckState(CatalogNode& node, CheckState state) {
    if (node.checkState_ == state) {
        return;
    }
    node.checkState_ = state;
    if (listener_ != nullptr) {
        listener_->nodeChanged(node);
    }
}

void CatalogTree::setVisible(CatalogNode& node, bool visible) {
    if (node.visible_ == visible) {
        return;
    }
    node.visible_ = visible;
    if (listener_ != nullptr) {
        listener_->visibilityChanged(node);
    }
}

void CatalogTree::setExpanded(CatalogNode& node, bool expanded) {
    // A node without children never becomes expanded, so expandAll marks only the nodes that have
    // some.
    if (node.expanded_ == expanded || node.children_.empty()) {
        return;
    }
    node.expanded_ = expanded;
    if (listener_ != nullptr) {
        listener_->expansionChanged(node);
    }
}

void CatalogTree::expandAll() {
    forEachNode([this](CatalogNode& node) { setExpanded(node, true); });
}

void CatalogTree::collapseAll() {
    forEachNode([this](CatalogNode& node) { setExpanded(node, false); });
}

void CatalogTree::entryChanged(const CatalogNode& node) {
    if (listener_ != nullptr) {
        listener_->nodeChanged(node);
    }
}

void CatalogTree::refresh() {
    if (listener_ != nullptr) {
        listener_->allNodesChanged();
    }
}

} // namespace quenvo
