// Desktop shortcuts for the portable programs that the installation runner places.
#pragma once

#include <string>

namespace quenvo::install {

// Saves "<desktopFolder>/<name>.lnk" pointing at `target` with `arguments` and
// `workingFolder`, replacing a link of that name. An empty desktop folder saves nothing.
// Nothing is reported: a link that cannot be saved is simply missing.
void CreateDesktopShortcut(const std::string& desktopFolder, const std::string& target,
                           const std::string& name, const std::string& arguments,
                           const std::string& workingFolder);

} // namespace quenvo::install
