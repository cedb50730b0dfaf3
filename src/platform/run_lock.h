// One run of the store at a time per Windows machine, across processes: the window holds the
// lock from its hand-off to the end of its installations, the console program's install and
// upgrade for their whole run. A run that ends in any way, a crash included, gives the lock up.
//
// Windows: the file "run.lock" in the store's data folder (%ProgramData%\Quenvo\), held open
// with no sharing at all. Only SYSTEM and the administrators may open it: the folder is theirs
// alone, and each run gives the file a protected DACL of its own (SYSTEM, the administrators
// and the running user, who is one of them), so a standard user can neither take the lock nor
// open the file to keep every run waiting. Whoever else holds it open is another run: the
// lock is busy. The named mutex "Global\QuenvoRun" of older versions, which any user could
// make first and hold, is no longer used: holding it blocks nothing.
//
// POSIX systems, where the machine is a Wine prefix: a flock on the regular file
// "quenvo-run.lock" inside the prefix (made, with the prefix's folder, when missing), opened
// without blocking and without following a link; the prefix must pass winePrefixProblem.
//
// Threads: any thread may take the lock, and the holder may be released (destroyed) on any
// thread, also another than the one that took it.
#pragma once

#include <memory>
#include <string>

namespace quenvo::platform {

class RunLock {
  public:
    // What the system keeps for a held lock; made by tryTakeRunLock and waitForRunLock only.
    struct State;
    explicit RunLock(std::unique_ptr<State> state);
    ~RunLock();
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

  private:
    std::unique_ptr<State> state_;
};

struct RunLockAttempt {
    // The lock, held until this is destroyed; nothing when it was not taken.
    std::unique_ptr<RunLock> lock;
    // Another run holds it.
    bool busy = false;
    // Why the lock could not be had otherwise, in Spanish, starting in lower case and without
    // a final period (no data folder, a lock file that is not a regular file, a prefix that
    // is not the user's, say); empty when taken or busy. A run then installs nothing.
    std::string error;
};

// Takes the lock when no other run holds it, at once.
RunLockAttempt tryTakeRunLock();
// Takes the lock, waiting as long as another run holds it; Windows tries again every 500 ms.
RunLockAttempt waitForRunLock();

// The lock file's path.
std::string runLockName();

// The line that tells the user why a run installs nothing: `error` is a RunLockAttempt's.
std::string runLockErrorLine(const std::string& error);

} // namespace quenvo::platform
