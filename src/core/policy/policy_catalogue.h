// The policy's exclusions applied to the catalogue tree that the window ticks: an excluded
// application never stays ticked and is never handed to a run. GUI thread.
#pragma once

#include "core/catalogue/catalog_tree.h"
#include "core/policy/policy.h"

namespace quenvo {

// An application (level 1) whose file name the policy excludes.
bool IsExcludedApplication(const CatalogNode& node, const Policy& policy);

// Unticks every excluded application that is ticked, its category following.
void UncheckExcluded(CatalogTree& tree, const Policy& policy);

} // namespace quenvo
