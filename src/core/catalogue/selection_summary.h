// The selection summary: how many shown applications are ticked and how much they will
// download. Applications of hidden or collapsed categories are left out, as the
// hand-off to the installer leaves them out.
#pragma once

#include "core/catalogue/catalog_tree.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quenvo {

struct SelectionSummary {
    std::int32_t Count = 0;
    std::int64_t Sum = 0;
};

// The applications the user has chosen, as the hand-off to the installer takes them: the
// ticked applications that are shown, in tree order. The summary counts the same ones.
std::vector<CatalogNode*> ChosenApplications(const CatalogTree& tree);

// The chosen applications counted; each adds its DownloadSizeBytes.
// A size that is not a signed 64-bit decimal integer raises InvalidIntegerError.
SelectionSummary ComputeSelectionSummary(const CatalogTree& tree);

// "<count> Aplicaciones Seleccionadas (<size>)", without the parenthesis when the sum is 0.
std::string SelectionSummaryText(const SelectionSummary& summary, char decimalSeparator);

} // namespace quenvo
