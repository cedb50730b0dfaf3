// How long a tick of a large category takes: the tracking that changes every
// application, and the selection summary that follows. The window shows the summary
// once per user action; a summary per changed node (the events' own rhythm) is timed
// beside it on smaller categories to show why.
//
// The same through the window's model and view is in bench_gui_check_tracking.
//
// Usage: bench_check_tracking   (prints milliseconds)
#include "core/catalogue/check_tracking.h"
#include "core/catalogue/selection_summary.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

using quenvo::CatalogNode;
using quenvo::CatalogTree;

void fill(CatalogTree& tree, int applications) {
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

double millisecondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// One tick and one untick of the category; the summary once per action or once per
// Checked event.
double tickAndUntick(CatalogTree& tree, bool summaryPerEvent) {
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

} // namespace

int main() {
    std::printf("%-46s %10s\n", "one tick of a category", "ms");
    for (int size : {1000, 10000, 100000}) {
        CatalogTree tree;
        fill(tree, size);
        std::printf("summary once per action, %6d apps         %10.2f\n", size,
                    tickAndUntick(tree, false));
    }
    for (int size : {1000, 3000}) {
        CatalogTree tree;
        fill(tree, size);
        std::printf("summary per event,       %6d apps         %10.2f\n", size,
                    tickAndUntick(tree, true));
    }
    return 0;
}
