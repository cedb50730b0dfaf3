// A file held open for reading while the store uses it, so that what it checked is what
// runs. On Windows the handle's share mode lets others read it but not write, rename or
// delete it until it is closed; POSIX systems have no such mode (heldFileShutsOutWriters
// is false there), and the store uses a private copy instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace quenvo::platform {

class HeldFile {
  public:
    // Nothing when `path` cannot be opened, is not a regular file, or is a symbolic link or
    // other reparse point (which is not followed), or, on Windows, when someone has it open
    // for writing.
    static std::unique_ptr<HeldFile> open(const std::string& path);
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    // Reads the next bytes through the held handle: how many were read, 0 at the end,
    // -1 on a failure.
    std::int64_t read(char* buffer, std::size_t size);

  private:
    HeldFile();
    struct State;
    std::unique_ptr<State> state_;
};

// True where a held file keeps others from changing it (Windows).
bool heldFileShutsOutWriters();

// Makes a new folder with a unique name beginning with `stem` inside `parent`, that only
// the current user may use (mode 0700 on POSIX systems); its path, or nothing.
std::optional<std::string> createPrivateFolder(const std::string& parent, const std::string& stem);

} // namespace quenvo::platform
