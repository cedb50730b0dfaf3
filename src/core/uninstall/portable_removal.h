// Removing a portable program: exactly what the store placed for it, as its state file
// records it, and its folder once that is empty; nothing else. Runs on the thread that calls.
#pragma once

#include "core/common/placed_files.h"
#include "core/uninstall/uninstall_run.h"

#include <optional>
#include <string>
#include <vector>

namespace quenvo::uninstall {

struct PortableRemoval {
    // The recorded files that were there and are gone now.
    std::vector<std::string> removed;
    // The recorded files that were gone already.
    std::vector<std::string> missing;
    // The recorded files that are still there: they could not be removed, or are no longer
    // files (a folder stands at that path now).
    std::vector<std::string> kept;
    // The program's folder was removed (it held nothing else).
    bool folderRemoved = false;
};

// Removes every recorded file that is a file or a link (a link itself, never what it leads
// to), then the folders inside the program's folder that held them once they are empty,
// deepest first, then the program's folder if it is empty.
PortableRemoval RemovePlacedFiles(const PlacedFiles& placed);

// Whether any recorded file or the program's folder is still there.
bool AnyPlacedFileThere(const PlacedFiles& placed);

// The note of a portable program of which nothing the store placed is left.
inline constexpr const char* kNothingPlacedNote =
    "No queda nada de lo que Quenvo colocó para este programa portable.";

// A portable program removed as the window and the console program report it: NotInstalled
// when nothing of what was placed is there (or nothing was recorded), Failed naming the files
// that stayed, else Uninstalled.
UninstallResult RemovePortableProgram(const std::optional<PlacedFiles>& placed);

} // namespace quenvo::uninstall
