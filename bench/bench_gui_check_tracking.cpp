// A tick of a large category through the catalogue window's model and view, shown
// offscreen: besides the tracking and the summary (bench_check_tracking), every changed
// node tells the view.
//
// Usage: bench_gui_check_tracking   (runs offscreen; prints milliseconds)
#include "catalogue/catalog_tree_model.h"
#include "catalogue/catalog_tree_view.h"
#include "check_tracking_bench.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

using bench::fill;
using bench::millisecondsOf;

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);

    std::printf("%-46s %10s\n", "one tick of a category", "ms");
    for (int size : {1000, 10000}) {
        // A store of nothing but the tree filled below.
        quenvo::Store store(quenvo::FolderStorePlace("", "", ""), {});
        quenvo::CatalogTreeModel model(store);
        quenvo::CatalogTreeView view;
        view.setModel(&model);
        view.setupColumns();
        view.resize(819, 472);
        fill(model.tree(), size);
        view.expandAll();
        view.show();
        QApplication::processEvents();
        const double ms = bench::tickAndUntick(model.tree(), false);
        double paint = millisecondsOf([&] { QApplication::processEvents(); });
        std::printf("model and view, %6d apps                   %10.2f  (+%.2f repaint)\n", size,
                    ms, paint);
    }
    return 0;
}
