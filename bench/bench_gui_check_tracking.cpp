// A tick of a large category through the catalogue window's model and view, shown
// offscreen: besides the tracking and the summary (bench_check_tracking), every changed
// node tells the view.
//
// Usage: bench_gui_check_tracking   (runs offscreen; prints milliseconds)
#include "catalogue/catalog_tree_model.h"
#include "catalogue/catalog_tree_view.h"
#include "core/catalogue/check_tracking.h"
#include "core/catalogue/selection_summary.h"

#include <QApplication>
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

// One tick and one untick of the category, the summary once per action.
double tickAndUntick(CatalogTree& tree) {
    std::string text;
    bool pending = false;
    quenvo::CheckEvents events;
    events.Checked = [&](CatalogNode&) { pending = true; };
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

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);

    std::printf("%-46s %10s\n", "one tick of a category", "ms");
    for (int size : {1000, 10000}) {
        quenvo::CatalogTreeModel model;
        quenvo::CatalogTreeView view;
        view.setModel(&model);
        view.setupColumns();
        view.resize(819, 472);
        fill(model.tree(), size);
        view.expandAll();
        view.show();
        QApplication::processEvents();
        const double ms = tickAndUntick(model.tree());
        double paint = millisecondsOf([&] { QApplication::processEvents(); });
        std::printf("model and view, %6d apps                   %10.2f  (+%.2f repaint)\n", size,
                    ms, paint);
    }
    return 0;
}
