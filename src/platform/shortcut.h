// Saving shell links (".lnk" files).
#pragma once

#include <string>

namespace quenvo::platform {

// Saves a shell link at `linkPath`, replacing a file of that name, that points at
// `target` with `arguments` and the working folder `workingFolder`. Paths are this
// machine's own; on POSIX systems the link holds their Windows form in the prefix
// ("C:\..." under drive_c, else "Z:\..."). True when the file was written.
bool saveShortcut(const std::string& linkPath, const std::string& target,
                  const std::string& arguments, const std::string& workingFolder);

} // namespace quenvo::platform
