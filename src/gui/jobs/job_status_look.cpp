/*
 * Turns each JobStatus into the status column's word and colour; a download's word carries its
 * percentage when known, so 42 gives "descargando 42%".
 */
#include "jobs/job_status_look.h"

namespace quenvo {

JobStatusLook StatusLook(JobStatus status, std::optional<std::int64_t> percent) {
    const QColor black(0, 0, 0);
    switch (status) {
    case JobStatus::New:
        return {"", black};
    case JobStatus::Downloading:
        return {percent ? "descargando " + std::to_string(*percent) + "%" : "descargando", black};
    case JobStatus::Cancelled:
        return {"cancelado", QColor(255, 0, 0)};
    case JobStatus::Downloaded:
        return {"descargada completa", black};
    case JobStatus::Installing:
        return {"instalando", QColor(0, 0, 255)};
    case JobStatus::Succeeded:
        return {"Exito", QColor(0, 128, 0)};
    case JobStatus::Failed:
        return {"ERROR", black};
    }
    // Reached only for a value outside the enumerators, which shows no word, in black.
    return {"", black};
}

} // namespace quenvo
