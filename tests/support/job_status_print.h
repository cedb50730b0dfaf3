// Names a job's status in a test's expectations and failure messages, instead of the bytes
// of an enum. English, like the enumerators: these are not the words a user reads.
#pragma once

#include "core/jobs/job_status.h"

#include <ostream>
#include <string>

namespace quenvo {

inline std::string JobStatusName(JobStatus status) {
    switch (status) {
    case JobStatus::New:
        return "New";
    case JobStatus::Downloading:
        return "Downloading";
    case JobStatus::Cancelled:
        return "Cancelled";
    case JobStatus::Downloaded:
        return "Downloaded";
    case JobStatus::Installing:
        return "Installing";
    case JobStatus::Succeeded:
        return "Succeeded";
    case JobStatus::Failed:
        return "Failed";
    }
    return "JobStatus(" + std::to_string(static_cast<int>(status)) + ")";
}

inline void PrintTo(JobStatus status, std::ostream* out) {
    *out << JobStatusName(status);
}

} // namespace quenvo
