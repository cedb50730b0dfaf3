// One run of the store at a time per Windows machine, across processes: the window holds the
// lock from its hand-off to the end of its installations, the console program's install and
// upgrade for their whole run. A run that ends in any way, a crash included, gives the lock up.
//
// Windows: the named mutex "Global\QuenvoRun", shared by every session.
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
// Takes the lock, waiting as long as another run holds it.
RunLockAttempt waitForRunLock();

// What the lock is on this machine: the mutex's name, or the lock file's path.
std::string runLockName();

// The line that tells the user why a run installs nothing: `error` is a RunLockAttempt's.
std::string runLockErrorLine(const std::string& error);

} // namespace quenvo::platform
