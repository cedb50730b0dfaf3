// The files of the kept catalogue set (the catalogue, its SHA-256 list, the signed index and
// its signature) are replaced as one set: a reader finds the whole old set or the whole new
// one, never a mixture, even after a crash or a power cut in the middle of a replacement.
//
// A replacement first writes each new file beside its target as "<name>.next", then marks
// the switch with "catalogue.switch", renames the new files into place and removes the mark.
// Whoever takes the set's lock next finishes a switch that was marked and throws away new
// files that were not. Every Quenvo process changes and reads the set under
// "catalogue.lock", beside the catalogue.
#pragma once

#include "platform/file_lock.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quenvo {

// How long a process waits for another one's hold on the set.
inline constexpr std::chrono::milliseconds kCatalogueLockWait{30000};

struct KeptFileContent {
    std::string path;
    std::string content;
};

// Called after each step of a replacement with the number of steps done: one per new file
// written, one for the mark, one per rename. A step that throws stops the replacement where
// it stands, as a crash would.
using KeptSetStep = std::function<void(std::size_t stepsDone)>;

// The set's lock, beside the catalogue at `catalogPath`, with any interrupted replacement
// settled. Nothing when another process held it for `wait` (`busy` set) or the lock file
// cannot be opened; the set is then read or written without it.
std::unique_ptr<platform::FileLock>
LockKeptSet(const std::string& catalogPath, bool& busy,
            std::chrono::milliseconds wait = kCatalogueLockWait);

// Finishes a marked switch beside `catalogPath`, or throws away the new files of one that
// was not marked. Called with the lock held (LockKeptSet does it).
void SettleKeptSet(const std::string& catalogPath);

// Replaces the files (all beside `catalogPath`) as one set. The caller holds the lock.
// False when a new file cannot be written (nothing changed then) or a rename fails (the
// mark stays, and the next holder of the lock finishes the switch).
bool ReplaceKeptSet(const std::string& catalogPath, const std::vector<KeptFileContent>& files,
                    const KeptSetStep& afterStep = {});

// The paths of the set's files beside `catalogPath`: a replacement names only these.
std::vector<std::string> KeptSetPaths(const std::string& catalogPath);

} // namespace quenvo
