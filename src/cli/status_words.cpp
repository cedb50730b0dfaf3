/*
 * Maps each job status to its progress-line word; New gives an empty string, which callers take as
 * nothing to say.
 */
#include "cli/status_words.h"

namespace quenvo::cli {

std::string StatusWord(JobStatus status, std::optional<std::int64_t> percent) {
    switch (status) {
    case JobStatus::New:
        return "";
    case JobStatus::Downloading:
        return percent ? "descargando " + std::to_string(*percent) + "%" : "descargando";
    case JobStatus::Cancelled:
        return "cancelado";
    case JobStatus::Downloaded:
        return "descargada completa";
    case JobStatus::Installing:
        return "instalando";
    case JobStatus::Succeeded:
        return "Exito";
    case JobStatus::Failed:
        return "ERROR";
    }
    // Reached only for a value outside the listed enumerators, and then says nothing.
    return "";
}

} // namespace quenvo::cli
