#include "common/resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE names a function in the global namespace.
static void initQuenvoResources() {
    Q_INIT_RESOURCE(quenvo);
}

namespace quenvo {

void EnsureResources() {
    static const bool done = [] {
        initQuenvoResources();
        return true;
    }();
    (void)done;
}

} // namespace quenvo
