/*
 * Maps an errno value to a fixed Spanish phrase through one switch, folding numbers that mean the
 * same to the user (EACCES with EPERM, EMFILE with ENFILE) into one text, and appends the number
 * so that two errors sharing a text stay distinguishable.
 */
#include "platform/error_number_text.h"

#include <cerrno>

namespace quenvo::platform {

std::string errorNumberText(int error) {
    const char* text = nullptr;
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
    case EEXIST:
        text = "ya existe";
        break;
    case EBUSY:
        text = "está en uso";
        break;
    case EAGAIN:
        text = "el sistema no tiene recursos libres para ello";
        break;
    case ENOMEM:
        text = "no hay memoria suficiente";
        break;
    case EMFILE:
    case ENFILE:
        text = "hay demasiados archivos abiertos";
        break;
    case EINVAL:
        text = "argumento no válido";
        break;
    // Any number without its own case, including zero and negative values, gets this generic text;
    // the appended number still tells such errors apart.
    default:
        text = "error del sistema";
        break;
    }
    // Example: ENOENT gives "no existe (errno N)", N being the system's value for it.
    return std::string(text) + " (errno " + std::to_string(error) + ")";
}

} // namespace quenvo::platform
