// Three-state check boxes with tracking between a category and its applications, as a
// click or the space key drives them. Nodes at level 0 and 1 have a check box; hidden
// nodes and the applications of collapsed categories take part like any other.
// Used on the GUI thread only.
#pragma once

#include "core/catalogue/catalog_tree.h"

#include <functional>
#include <vector>

namespace quenvo {

// The handlers a tracked change raises. Either may be empty.
struct CheckEvents {
    // Asked before a node takes a new state; false refuses the change.
    std::function<bool(CatalogNode& node, CheckState newState)> Checking;
    // Told after a node's state changed: the node the user acted on first, then every
    // node the tracking changed.
    std::function<void(CatalogNode& node)> Checked;
};

bool HasCheckBox(const CatalogNode& node);

// The state a click or the space key moves to: unticked and mixed to ticked, ticked to
// unticked.
CheckState NextCheckState(CheckState current);

// A click or the space key on `node`: moves its state on and tracks the change down to
// its applications and up to its category. Returns the nodes whose state changed, in
// the order their Checked events were raised.
std::vector<CatalogNode*> ToggleCheck(CatalogTree& tree, CatalogNode& node,
                                      const CheckEvents& events = {});

// Sets `node` to `state` with the same tracking as a click.
std::vector<CatalogNode*> SetCheckTracked(CatalogTree& tree, CatalogNode& node, CheckState state,
                                          const CheckEvents& events = {});

// The state a category takes from its applications that have a check box: ticked when
// all are, unticked when none is ticked or mixed, mixed otherwise.
CheckState StateFromChildren(const CatalogNode& parent);

// Direct writes of one state to every node, hidden and collapsed ones included; no
// events, no tracking needed.
void CheckAll(CatalogTree& tree);
void UncheckAll(CatalogTree& tree);

} // namespace quenvo
