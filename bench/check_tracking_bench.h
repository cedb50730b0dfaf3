// What the two check-tracking benchmarks share: a category of many applications, a
// timer, and one tick and untick of that category with the selection summary.
#pragma once

#include "core/catalogue/catalog_tree.h"
#include "core/catalogue/check_tracking.h"
#include "core/catalogue/selection_summary.h"

#include <chrono>
#include <functional>
#include <string>

namespace bench {

using quenvo::CatalogNode;
using quenvo::CatalogTree;

inline void fill(CatalogTree& tree, int applications) {
    CatalogTree::Batch batch(tree);
    CatalogNode* category = tree.addChild(nullptr);
    category->Entry.Name = "Grande";
    for (int i = 0; i < applications; ++i) {
        CatalogNode* app = tree.addChild(category);
        app->Entry.Name = "App " + std::to_string(i);
        app->Entry.DownloadSizeBytes = "1048576";
    }
    tree.setExpanded(*category, true);
}

inline double millisecondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// One tick and one untick of the category; the summary once per action or once per
// Checked event.
inline double tickAndUntick(CatalogTree& tree, bool summaryPerEvent) {
    std::string text;
    bool pending = false;
    quenvo::CheckEvents events;
    events.Checked = [&](CatalogNode&) {
        if (summaryPerEvent) {
            text = quenvo::SelectionSummaryText(quenvo::ComputeSelectionSummary(tree), ',');
        } else {
            pending = true;
        }
    };
    CatalogNode& category = *tree.topLevel().front();
    return millisecondsOf([&] {
               for (int action = 0; action < 2; ++action) {
                   quenvo::ToggleCheck(tree, category, events);
                   if (pending) {
                       text =
                           quenvo::SelectionSummaryText(quenvo::ComputeSelectionSummary(tree), ',');
                       pending = false;
                   }
               }
           }) /
           2;
}

} // namespace bench
