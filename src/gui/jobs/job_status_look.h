// How the installer window shows a job's status in the "estado" column: the design's word
// and its colour. The one place where the window words a status. GUI thread.
#pragma once

#include "core/jobs/job_status.h"

#include <QColor>
#include <cstdint>
#include <optional>
#include <string>

namespace quenvo {

struct JobStatusLook {
    std::string word;
    QColor colour;
};

// "descargando" (with " " + percentage + "%" when `percent` is given), "cancelado",
// "descargada completa", "instalando", "Exito", "ERROR"; a new job shows nothing. Installing
// is blue, cancelled red, success green, everything else black.
JobStatusLook StatusLook(JobStatus status, std::optional<std::int64_t> percent);

} // namespace quenvo
