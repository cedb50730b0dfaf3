// Starting a setup program and waiting for it to end. Called from the installation
// runner's thread; it blocks that thread until the program has ended.
#pragma once

#include <chrono>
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
// header points), and a program that Wine reports it could not start, cannot be started;
// so is one for which the launcher under Wine never reported (Wine that starts nothing may
// still end with 0).
std::optional<int> startProgramAndWait(const std::string& program, const std::string& parameters);

// How a program started with a time limit ended.
struct ProgramEnd {
    ProgramEnd(std::optional<int> code = std::nullopt) : exitCode(code) {}
    // The exit code; nothing when the program could not be started or was stopped.
    std::optional<int> exitCode;
    // The program was still running at the limit: it and every process it had started
    // were ended.
    bool timedOut = false;
    // The limit it ran into.
    std::chrono::seconds stoppedAfter{0};
    // Why a program that could not be started was refused, in Spanish, when that is known
    // (a program for a processor this machine's Wine does not run); otherwise empty.
    std::string startProblem;
};

// What a start waits for before it returns.
enum class WaitFor {
    // The started program; what it started and left running goes on unwatched.
    Program,
    // The started program and every process it started, theirs included: an uninstaller that
    // starts a copy of itself and exits at once is done only when the copy is. The exit code
    // is still the started program's own.
    AllProcesses,
};

// startProgramAndWait with a time limit (zero: none). At the limit the program is ended
// with every process it started: on Windows through a job object; a Windows program under
// Wine through the same, from inside the launcher; a program the host runs directly
// through its process group. The limit counts from the start to the end of what `waitFor`
// names. The processes are followed the same ways.
ProgramEnd startProgramWithin(const std::string& program, const std::string& parameters,
                              std::chrono::seconds limit, WaitFor waitFor = WaitFor::Program);

} // namespace quenvo::platform
