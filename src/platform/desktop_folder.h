// The current user's desktop folder, where desktop shortcuts are saved.
#pragma once

#include <string>

namespace quenvo::platform {

// The folder named by the "Desktop" value of the current user's
// "Software\MicroSoft\Windows\CurrentVersion\Explorer\Shell Folders" key (64-bit view),
// used as stored, as a path of this machine. Empty when the key or the value is missing
// or empty, and when the value is not text: the caller then saves no shortcut. On
// POSIX systems the Windows path is mapped through the Wine prefix; a path that maps to
// nothing there gives the empty text too.
std::string desktopFolder();

// The desktop that every user of the machine sees: the "Common Desktop" value of the same
// key under the local machine, read and mapped the same way.
std::string publicDesktopFolder();

} // namespace quenvo::platform
