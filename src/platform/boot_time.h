// When the managed Windows machine last started: what tells whether a restart that an
// installer asked for has happened since.
#pragma once

#include <chrono>
#include <optional>

namespace quenvo::platform {

// The machine's last start. Windows: the current time less GetTickCount64, or the kernel's
// own boot time when that is later, which is how Wine reports the start of the prefix's
// wineserver (Wine's tick count follows the host). POSIX systems: the start of the Wine
// prefix's running wineserver; with none running the prefix is shut down and its next
// program starts it afresh (as Wine then carries out the pending renames), so the answer is
// now. Nothing when it cannot be told.
std::optional<std::chrono::system_clock::time_point> machineBootTime();

} // namespace quenvo::platform
