// An exclusive lock on a file that every Quenvo process honours: the store's state file is
// read, changed and written under one, so that two programs never lose each other's changes.
// Threads: any thread may take and release one; a process holds at most one per file.
#pragma once

#include <chrono>
#include <memory>
#include <string>

namespace quenvo::platform {

class FileLock {
  public:
    virtual ~FileLock() = default;
};

// Takes the lock on the file `path` (made when missing, private to its owner; a link in its
// place is not followed), waiting up to `wait` while another process holds it. Nothing when
// it cannot be had in that time (`busy` is then set) or the file cannot be opened at all.
std::unique_ptr<FileLock> lockFile(const std::string& path, std::chrono::milliseconds wait,
                                   bool& busy);

} // namespace quenvo::platform
