/*
 * Counts the ticked applications the tree shows and sums their download sizes, then formats both
 * for display. ComputeSelectionSummary uses ChosenApplications, so the count and the hand-off see
 * the same nodes.
 */
#include "core/catalogue/selection_summary.h"

#include "core/catalogue/size_format.h"
#include "core/common/conversions.h"

#include <limits>

namespace quenvo {

std::vector<CatalogNode*> ChosenApplications(const CatalogTree& tree) {
    std::vector<CatalogNode*> chosen;
    tree.forEachShownNode([&chosen](CatalogNode& node) {
        // Level 1 holds the applications below top-level categories, so ticked categories
        // themselves are not counted.
        if (node.level() == 1 && node.checkState() == CheckState::Checked) {
            chosen.push_back(&node);
        }
    });
    return chosen;
}

SelectionSummary ComputeSelectionSummary(const CatalogTree& tree) {
    SelectionSummary summary;
    for (const CatalogNode* node : ChosenApplications(tree)) {
        ++summary.Count;
        const std::int64_t size = StrToInt64(node->Entry.DownloadSizeBytes);
        // Sizes from outside must not overflow the sum: it stops at the largest count.
        if (__builtin_add_overflow(summary.Sum, size, &summary.Sum)) {
            // Example: a sum 10 below the maximum plus a size of 20 overflows and is held at the
            // maximum. A negative size that overflows is held at the minimum.
            summary.Sum = size > 0 ? std::numeric_limits<std::int64_t>::max()
                                   : std::numeric_limits<std::int64_t>::min();
        }
    }
    return summary;
}

std::string SelectionSummaryText(const SelectionSummary& summary, char decimalSeparator) {
    std::string text = std::to_string(summary.Count) + " Aplicaciones Seleccionadas";
    if (summary.Sum != 0) {
        text += " (" + FormatBytes(summary.Sum, decimalSeparator) + ")";
    }
    return text;
}

} // namespace quenvo
