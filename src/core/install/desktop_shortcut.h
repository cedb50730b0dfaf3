// Desktop shortcuts for the portable programs that the installation runner places.
#pragma once

#include <optional>
#include <string>

namespace quenvo::install {

// Saves "<desktopFolder>/<name>.lnk" pointing at `target` with `arguments` and
// `workingFolder`, replacing a link of that name. An empty desktop folder saves nothing.
// Returns the link's path, or nothing when none was saved: the user is not told, the link
// is simply missing.
std::optional<std::string> CreateDesktopShortcut(const std::string& desktopFolder,
                                                 const std::string& target, const std::string& name,
                                                 const std::string& arguments,
                                                 const std::string& workingFolder);

} // namespace quenvo::install
