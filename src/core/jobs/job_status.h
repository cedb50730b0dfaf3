// A job's status as the core keeps it: a value, never its words. Each program words it at
// its own edge, the window in its job list and the console in its output.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quenvo {

// Where a job stands, from its creation to the end of its installation.
enum class JobStatus {
    // Just created; its catalogue entry's status, which is always empty, shows.
    New,
    // Its worker has started; the percentage done shows once a total is known.
    Downloading,
    // Stopped by the user, or not downloaded because another job downloads its file.
    Cancelled,
    Downloaded,
    Installing,
    Succeeded,
    // Its download or its installation failed.
    Failed,
};

// How a program words a status: `percent` is the share of the download done, while the job
// downloads and a total is known.
using StatusWording = std::string (*)(JobStatus status, std::optional<std::int64_t> percent);

} // namespace quenvo
