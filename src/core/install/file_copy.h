// The forced file copy that places portable programs.
#pragma once

#include <string>

namespace quenvo::install {

// Copies `source` to `destination` when the source file exists: creates every missing
// folder of the destination's folder path, removes an existing destination file after
// clearing its read-only and other attributes, then copies. True when every step
// succeeded; false otherwise, also when the source does not exist.
bool ForceCopyFile(const std::string& source, const std::string& destination);

} // namespace quenvo::install
