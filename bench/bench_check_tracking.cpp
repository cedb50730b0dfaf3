// How long a tick of a large category takes: the tracking that changes every
// application, and the selection summary that follows. The window shows the summary
// once per user action; a summary per changed node (the events' own rhythm) is timed
// beside it on smaller categories to show why.
//
// The same through the window's model and view is in bench_gui_check_tracking.
//
// Usage: bench_check_tracking   (prints milliseconds)
#include "check_tracking_bench.h"

#include <cstdio>
#include <cstdlib>

using bench::CatalogTree;
using bench::fill;
using bench::tickAndUntick;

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
