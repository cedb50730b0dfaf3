/*
 * Turns an errno value into a fixed Spanish phrase followed by its number, so the text does not
 * depend on the installed locale.
 */
#include "platform/posix/system_error_text.h"

#include <cerrno>

namespace quenvo::platform::posix {

std::string systemErrorText(int error) {
    const char* text = nullptr;
    // EACCES and EPERM share one phrase; any number that is not listed gets the generic text,
    // which the appended number still tells apart.
    switch (error) {
    case EACCES:
    case EPERM:
        text = "permiso denegado";
        break;
    case ENOENT:
        text = "no existe";
        break;
    case ENOTDIR:
        text = "una parte de la ruta no es una carpeta";
        break;
    case EISDIR:
        text = "es una carpeta";
        break;
    case ELOOP:
        text = "es un enlace simbólico o hay demasiados enlaces en la ruta";
        break;
    case EROFS:
        text = "el sistema de archivos es de solo lectura";
        break;
    case ENOSPC:
        text = "no queda espacio en el disco";
        break;
    case ENAMETOOLONG:
        text = "la ruta es demasiado larga";
        break;
    case ENOLCK:
        text = "el sistema no admite más bloqueos";
        break;
    case EIO:
        text = "error de entrada o salida";
        break;
    default:
        text = "error del sistema";
        break;
    }
    // No final period is added, so callers can place the text inside a sentence.
    return std::string(text) + " (errno " + std::to_string(error) + ")";
}

} // namespace quenvo::platform::posix
