// The selection summary: how many shown applications are ticked and how much they will
// download. Applications of hidden or collapsed categories are left out, as the
// hand-off to the installer leaves them out.
#pragma once

#include "core/catalogue/catalog_tree.h"

#include <cstdint>
#include <string>

namespace quenvo {

struct SelectionSummary {
    std::int32_t Count = 0;
    std::int64_t Sum = 0;
};

// Walks the shown nodes below the top level; a ticked one adds its DownloadSizeBytes.
// A size that is not a signed 64-bit decimal integer raises InvalidIntegerError.
SelectionSummary ComputeSelectionSummary(const CatalogTree& tree);

// "<count> Aplicaciones Seleccionadas (<size>)", without the parenthesis when the sum is 0.
std::string SelectionSummaryText(const SelectionSummary& summary, char decimalSeparator);

} // namespace quenvo
