// Starting a setup program and waiting for it to end. Called from the installation
// runner's thread; it blocks that thread until the program has ended.
#pragma once

#include <optional>
#include <string>

namespace quenvo::platform {

// Starts `program` with `parameters` (a parameter text in the Windows command-line form)
// at normal priority, with the store's environment and current folder and no inherited
// handles, and waits without a time limit for it to end. Returns its exit code, or
// nothing when the program cannot be started (a missing file, not a program, no way to
// run it on this machine).
//
// On POSIX systems Windows programs (files beginning with "MZ", and the Windows
// Installer's path) run through Wine in the prefix, with arguments that name host files
// given in Windows form; any other file is executed directly after its owner execute bit
// is set. Nothing passes through a shell. After a Windows program ends, the call also
// waits for the prefix's Wine server to exit, so that the registry files are current.
// A file that begins with "MZ" but is no Windows program (no "PE" signature where its
// header points), and a program that Wine reports it could not start, cannot be started.
std::optional<int> startProgramAndWait(const std::string& program, const std::string& parameters);

} // namespace quenvo::platform
