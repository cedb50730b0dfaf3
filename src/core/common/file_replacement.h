// Writing a file so that readers see either the old file or the whole new one: the new
// content goes to a file of its own beside the target, which then takes the target's place
// in one step. Several processes may write beside the same target at once.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

namespace quenvo {

class FileReplacement {
  public:
    // Creates the new file beside `target` under a unique name. When it cannot be created,
    // isOpen() is false and errno tells why.
    explicit FileReplacement(std::string target);
    // Closes and removes the new file unless it has taken the target's place.
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    bool isOpen() const { return file_ != nullptr; }
    // The new file, open for writing in binary mode, with the permissions of a document.
    std::FILE* file() const { return file_; }
    // Flushes the new file to the disk, closes it and puts it in the target's place. False
    // when the flush, the close (the last writes) or the replacement fails; the target is
    // then as it was.
    bool commit();

  private:
    std::string target_;
    std::string path_;
    std::FILE* file_ = nullptr;
    bool committed_ = false;
};

// How old a new file beside a target must be before it counts as left by a writer that
// crashed: far longer than any write takes.
inline constexpr std::chrono::seconds kStaleReplacementAge{3600};

// How the new files beside `target` begin: its name and ".quenvo-", before a unique part.
std::string ReplacementStem(const std::string& target);

// Removes the new files beside `target` that writers left more than `age` ago (a crash
// between their creation and their commit). Each replacement does it for its target.
void RemoveStaleReplacements(const std::string& target, std::chrono::seconds age);

// Replaces the file at `path` with `content` through a FileReplacement. False when the new
// file cannot be created, written or put in place; `path` is then as it was.
bool ReplaceFileContent(const std::string& path, std::string_view content);

} // namespace quenvo
