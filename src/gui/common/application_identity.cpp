#include "common/application_identity.h"

#include "quenvo_version.h"

#include <QApplication>

namespace quenvo {

void SetApplicationIdentity() {
    QApplication::setApplicationName(QStringLiteral("Quenvo"));
    QApplication::setApplicationVersion(QStringLiteral(QUENVO_VERSION));
    // No display name: once one is set, the X11 and Windows platform layers append it to
    // every window and dialog title (" — Quenvo"), and the titles are fixed design texts.
    // Untitled boxes still read "Quenvo": the display name falls back to the name.
}

} // namespace quenvo
