// The Windows machine that the store manages on POSIX systems: a Wine prefix. On Windows
// there is no prefix and paths map to themselves.
#pragma once

#include <string>

namespace quenvo::platform {

// $WINEPREFIX when set and not empty, else ~/.wine. It need not exist.
std::string winePrefix();

// Why no run may work on the prefix, in Spanish, starting in lower case and without a final
// period; empty when it may. The window's start-up, the console program's commands and the
// run lock ask before they touch the prefix. A prefix that does not exist yet may be used:
// the run makes it. On POSIX systems the prefix must belong to the user who runs the store:
// Wine refuses any other, but portable programs and shortcuts are written without starting
// Wine. Its drive C ("drive_c", "dosdevices/c:") and the folders the store writes below it
// ("c:\quenvo_portables\" with what is in it, the user's and the public desktop) must lead
// to places inside the prefix, links resolved, so that a link planted there cannot steer a
// run elsewhere. A desktop may also lead to a folder of the running user's own, as Wine
// links the prefix's desktop to the user's. Windows: always empty.
std::string winePrefixProblem();

// The line that tells the user that the store leaves the prefix alone, for a problem that
// winePrefixProblem gave.
std::string winePrefixRefusalLine(const std::string& problem);

// Maps a Windows path ("c:\x\y", "Z:\tmp") to a host path through the prefix: a drive
// letter goes through <prefix>/dosdevices/<letter>: when that exists, else "c:" goes to
// <prefix>/drive_c. Backslashes become slashes. Returns the empty text for a path that
// has no drive or names a drive the prefix does not have.
std::string hostPathForWindowsPath(const std::string& windowsPath);

// Maps a host path to the Windows form that Wine programs see: under <prefix>/drive_c it
// becomes "C:\...", any other absolute path "Z:\..." with backslashes.
std::string windowsPathForHostPath(const std::string& hostPath);

} // namespace quenvo::platform
