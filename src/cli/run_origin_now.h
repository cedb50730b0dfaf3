// This run's origin for the documents the console program writes: this machine, now, this
// build's version and the managed prefix.
#pragma once

#include "core/report/run_origin.h"

namespace quenvo::cli {

report::RunOrigin CurrentRunOrigin();

} // namespace quenvo::cli
