/*
 * Keeps excluded applications unticked in the catalogue tree.
 */
#include "core/policy/policy_catalogue.h"

#include "core/catalogue/check_tracking.h"

namespace quenvo {

// Only level-1 nodes are applications, so a category is never excluded itself.
bool IsExcludedApplication(const CatalogNode& node, const Policy& policy) {
    return node.level() == 1 && policy.excludes(node.Entry.ExeName);
}

void UncheckExcluded(CatalogTree& tree, const Policy& policy) {
    if (policy.excludedApplications.empty()) {
        return;
    }
    // Nodes are gathered first and unticked after the walk, so the tree is not changed while
    // forEachNode goes through it.
    std::vector<CatalogNode*> ticked;
    tree.forEachNode([&ticked, &policy](CatalogNode& node) {
        if (IsExcludedApplication(node, policy) && node.checkState() != CheckState::Unchecked) {
            ticked.push_back(&node);
        }
    });
    for (CatalogNode* node : ticked) {
        SetCheckTracked(tree, *node, CheckState::Unchecked);
    }
}

} // namespace quenvo
