// The console program's command line: the commands and their options (read with CLI11), the
// help and the version, and a usage error's line; then the command itself.
#pragma once

#include "core/store/store.h"

#include <string>
#include <vector>

namespace quenvo::cli {

// Runs the command that `arguments` (without the program's name) give, and returns the exit
// code. The run log is opened for a command, not for the help, the version or a usage error.
// The commands are clients of `store`.
int RunCommandLine(Store& store, const std::vector<std::string>& arguments);

} // namespace quenvo::cli
