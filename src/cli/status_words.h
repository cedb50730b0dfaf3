// How the console program words a job's status in its progress lines: the window's words,
// so that a person reads the same in both. The one place where the console words a status.
#pragma once

#include "core/jobs/job_status.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quenvo::cli {

// "descargando" (with " " + percentage + "%" when `percent` is given), "cancelado",
// "descargada completa", "instalando", "Exito", "ERROR"; a new job says nothing.
std::string StatusWord(JobStatus status, std::optional<std::int64_t> percent = std::nullopt);

} // namespace quenvo::cli
