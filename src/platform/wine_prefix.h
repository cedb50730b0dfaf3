// The Windows machine that the store manages on POSIX systems: a Wine prefix. On Windows
// there is no prefix and paths map to themselves.
#pragma once

#include <string>

namespace quenvo::platform {

// $WINEPREFIX when set and not empty, else ~/.wine. It need not exist.
std::string winePrefix();

// Maps a Windows path ("c:\x\y", "Z:\tmp") to a host path through the prefix: a drive
// letter goes through <prefix>/dosdevices/<letter>: when that exists, else "c:" goes to
// <prefix>/drive_c. Backslashes become slashes. Returns the empty text for a path that
// has no drive or names a drive the prefix does not have.
std::string hostPathForWindowsPath(const std::string& windowsPath);

// Maps a host path to the Windows form that Wine programs see: under <prefix>/drive_c it
// becomes "C:\...", any other absolute path "Z:\..." with backslashes.
std::string windowsPathForHostPath(const std::string& hostPath);

} // namespace quenvo::platform
