#include "core/catalogue/selection_summary.h"

#include "core/catalogue/size_format.h"
#include "core/common/conversions.h"

namespace quenvo {

SelectionSummary ComputeSelectionSummary(const CatalogTree& tree) {
    SelectionSummary summary;
    tree.forEachShownNode([&summary](CatalogNode& node) {
        if (node.parent() != nullptr && node.checkState() == CheckState::Checked) {
            ++summary.Count;
            summary.Sum += StrToInt(node.Entry.DownloadSizeBytes);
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
