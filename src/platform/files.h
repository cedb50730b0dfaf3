// File operations whose safe form differs between systems: a private new file beside a
// destination, the execute permission, replacing a file in one step, the forced copy that
// places portable programs, and positions and sizes of open files past 2 GiB.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace quenvo::platform {

// A file that did not exist before, open for writing in binary mode.
struct NewFile {
    std::FILE* file = nullptr;
    std::string path;
};

// Creates a file with a fresh unique name in `folder` (which must exist); the name begins
// with `stem`. Nobody else can have opened it. Nothing when it cannot be created.
std::optional<NewFile> createUniqueFile(const std::string& folder, const std::string& stem);

// Creates the file `path`, which must not exist yet (a link in its place counts as existing
// and is not followed), open for writing in binary mode. Others may read it while it is
// open; on POSIX systems it is private to its owner. Nothing when it cannot be created.
std::optional<NewFile> createNewFile(const std::string& path);

// Gives an open file the permissions of a program (or of a plain document) where the
// system keeps such a permission; elsewhere it does nothing.
void setExecutable(std::FILE* file, bool executable);

// Puts `from` in the place of `to` in one step: an older `to`, even a read-only one, is
// replaced, and a link in its place is replaced rather than followed.
bool replaceFile(const std::string& from, const std::string& to);

// Flushes `file`'s buffered bytes and asks the system to put them on the disk; false when
// either fails. A file renamed into place is flushed first, or a power cut can leave an
// empty file under the new name.
bool flushToDisk(std::FILE* file);

// Copies `source` to `destination` when the source file exists: creates every missing
// folder of the destination's folder path, removes an existing destination file after
// clearing its read-only and other attributes, then copies. True when every step
// succeeded; false otherwise, also when the source does not exist.
bool ForceCopyFile(const std::string& source, const std::string& destination);

// Moves an open file's position like fseek (origin SEEK_SET, SEEK_CUR or SEEK_END) with a
// 64-bit offset; the new position, or -1 when it cannot be moved.
std::int64_t seekFile(std::FILE* file, std::int64_t offset, int origin);

// Cuts or extends an open file to `size` bytes; its buffered writes must be flushed first.
bool truncateFile(std::FILE* file, std::int64_t size);

} // namespace quenvo::platform
