#include "common/resources.h"

#include <QString>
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

QPixmap Picture(const char* name) {
    return QPixmap(QStringLiteral(":/images/") + QLatin1String(name));
}

} // namespace quenvo
