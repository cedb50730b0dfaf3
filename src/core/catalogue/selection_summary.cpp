#include "core/catalogue/selection_summary.h"

#include "core/catalogue/size_format.h"
#include "core/common/conversions.h"

#include <limits>

namespace quenvo {

SelectionSummary ComputeSelectionSummary(const CatalogTree& tree) {
    SelectionSummary summary;
    tree.forEachShownNode([&summary](CatalogNode& node) {
        if (node.parent() != nullptr && node.checkState() == CheckState::Checked) {
            ++summary.Count;
            const std::int64_t size = StrToInt64(node.Entry.DownloadSizeBytes);
            // Sizes from outside must not overflow the sum: it stops at the largest count.
            if (__builtin_add_overflow(summary.Sum, size, &summary.Sum)) {
                summary.Sum = size > 0 ? std::numeric_limits<std::int64_t>::max()
                                       : std::numeric_limits<std::int64_t>::min();
            }
        }
    });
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
