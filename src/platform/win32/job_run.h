// Starting a Windows program in a job object of its own, so that at a time limit the program
// is ended together with every process it started. Shared by the store's Windows build and
// the launcher that starts Windows programs under Wine.
#pragma once

#include <windows.h>

#include <vector>

namespace quenvo::platform::win32 {

struct JobRun {
    bool started = false;
    // GetLastError's code when the program could not be started.
    DWORD startError = 0;
    bool timedOut = false;
    bool exitKnown = false;
    DWORD exitCode = 0;
};

// Starts `application` (may be null: the command line's first word names it) with
// `commandLine` (NUL-terminated; CreateProcessW may write into it), no inherited handles, at
// normal priority, and waits at most `limitMilliseconds` (0: no limit) for it to end. At the
// limit everything in the job is ended. Without `waitForAll`, processes that the program
// leaves behind when it ends on its own keep running; with it, the wait lasts until the job
// has no process left (the exit code stays the program's own).
JobRun runInJob(const wchar_t* application, std::vector<wchar_t>& commandLine,
                DWORD limitMilliseconds, bool waitForAll = false);

} // namespace quenvo::platform::win32
