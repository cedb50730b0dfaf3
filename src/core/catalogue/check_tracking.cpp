/*
 * Carries a check-box change from a node down to its applications and up to its ancestors.
 * SetCheckTracked first asks the Checking handler about the node, then applies the state downward
 * with applyDown, puts the acted-on node first in the list of changes and lifts the result up with
 * updateAncestors. Last, it raises Checked for every changed node in list order. Only nodes at
 * levels 0 and 1 take part, and deeper nodes are skipped in every count. CheckAll and UncheckAll
 * bypass all of this.
 */
#include "core/catalogue/check_tracking.h"

#include <algorithm>

namespace quenvo {

namespace {

bool allowed(const CheckEvents& events, CatalogNode& node, CheckState state) {
    // With no Checking handler every change is allowed.
    return !events.Checking || events.Checking(node, state);
}

// Applies `state` to the node's applications, then lets the node follow them.
void applyDown(CatalogTree& tree, CatalogNode& node, CheckState state, const CheckEvents& events,
               std::vector<CatalogNode*>& changed) {
    bool anyChild = false;
    for (const auto& child : node.children()) {
        if (!HasCheckBox(*child)) {
            continue;
        }
        anyChild = true;
        // A child already in the state is left as it is and not recursed into. A refused child
        // keeps its state, which then shows in the parent: ticking a category of three where one
        // unticked child refuses gives Mixed.
        if (child->checkState() == state || !allowed(events, *child, state)) {
            continue;
        }
        tree.setCheckState(*child, state);
        changed.push_back(child.get());
        applyDown(tree, *child, state, events, changed);
    }
    // Without applications the node simply takes the state; with them it shows what
    // they hold, which is `state` unless a change was refused.
    const CheckState own = anyChild ? StateFromChildren(node) : state;
    // The node's derived state is set without asking Checking again.
    if (node.checkState() != own) {
        tree.setCheckState(node, own);
        changed.push_back(&node);
    }
}

void updateAncestors(CatalogTree& tree, CatalogNode& node, const CheckEvents& events,
                     std::vector<CatalogNode*>& changed) {
    // Walks up while ancestors have a check box. It stops at the first ancestor that already shows
    // the derived state or refuses it, since StateFromChildren depends only on children, so
    // nothing above could change.
    for (CatalogNode* up = node.parent(); up != nullptr && HasCheckBox(*up); up = up->parent()) {
        const CheckState state = StateFromChildren(*up);
        if (up->checkState() == state || !allowed(events, *up, state)) {
            return;
        }
        tree.setCheckState(*up, state);
        changed.push_back(up);
    }
}

} // namespace

bool HasCheckBox(const CatalogNode& node) {
    // Levels 0 and 1 are categories and applications; anything deeper has no box.
    return node.level() <= 1;
}

CheckState NextCheckState(CheckState current) {
    return current == CheckState::Checked ? CheckState::Unchecked : CheckState::Checked;
}

CheckState StateFromChildren(const CatalogNode& parent) {
    std::size_t total = 0;
    std::size_t ticked = 0;
    bool anySet = false;
    for (const auto& child : parent.children()) {
        if (!HasCheckBox(*child)) {
            continue;
        }
        ++total;
        if (child->checkState() == CheckState::Checked) {
            ++ticked;
        }
        if (child->checkState() != CheckState::Unchecked) {
            anySet = true;
        }
    }
    // Mixed children count toward anySet but not toward ticked, so Checked plus Mixed gives Mixed;
    // a parent with no boxed children gives Unchecked.
    if (total > 0 && ticked == total) {
        return CheckState::Checked;
    }
    return anySet ? CheckState::Mixed : CheckState::Unchecked;
}

std::vector<CatalogNode*> SetCheckTracked(CatalogTree& tree, CatalogNode& node, CheckState state,
                                          const CheckEvents& events) {
    std::vector<CatalogNode*> changed;
    // A node without a box, or a refused first change, returns an empty list and raises no Checked
    // event.
    if (!HasCheckBox(node) || !allowed(events, node, state)) {
        return changed;
    }
    // The node the user acted on is reported first, then the ones tracking moved.
    const CheckState before = node.checkState();
    applyDown(tree, node, state, events, changed);
    // When the node ends where it started, for example because every child refused, its ancestors
    // are not revisited.
    if (node.checkState() != before) {
        // Moved to the front by rotation: no reallocation on a path the optimiser
        // cannot prove safe.
        const auto found = std::find(changed.begin(), changed.end(), &node);
        // applyDown pushes the node after its descendants, so it is found here and rotated to the
        // front, and the others keep their relative order.
        if (found != changed.end()) {
            std::rotate(changed.begin(), found, found + 1);
        } else {
            changed.push_back(&node);
            std::rotate(changed.begin(), changed.end() - 1, changed.end());
        }
        updateAncestors(tree, node, events, changed);
    }
    if (events.Checked) {
        for (CatalogNode* each : changed) {
            events.Checked(*each);
        }
    }
    return changed;
}

std::vector<CatalogNode*> ToggleCheck(CatalogTree& tree, CatalogNode& node,
                                      const CheckEvents& events) {
    return SetCheckTracked(tree, node, NextCheckState(node.checkState()), events);
}

void CheckAll(CatalogTree& tree) {
    tree.forEachNode([&tree](CatalogNode& node) { tree.setCheckState(node, CheckState::Checked); });
    tree.refresh();
}

void UncheckAll(CatalogTree& tree) {
    tree.forEachNode(
        [&tree](CatalogNode& node) { tree.setCheckState(node, CheckState::Unchecked); });
    tree.refresh();
}

} // namespace quenvo
