/*
 * Puts a RunLockAttempt's error into the full Spanish sentence that the user is shown.
 */
#include "platform/run_lock.h"

namespace quenvo::platform {

std::string runLockErrorLine(const std::string& error) {
    return "No se pudo tomar el bloqueo de instalación de Quenvo: " + error +
           ". No se instala nada.";
}

} // namespace quenvo::platform
