// A folder reached from a root through real folders only, for writing an archive's files
// where someone else may have left a symbolic link or a junction: nothing is ever written
// through a link. POSIX systems walk by descriptor (openat with O_NOFOLLOW); Windows checks
// each folder's attributes and holds it open so that it cannot be swapped for a junction
// while it is in use. Used by one thread at a time.
#pragma once

#include "platform/files.h"

#include <memory>
#include <optional>
#include <string>

namespace quenvo::platform {

class ContainedFolder {
  public:
    // `root` as it is: whoever names it vouches for it (and for the folders above it).
    // Nothing when it is not a folder that can be opened.
    static std::unique_ptr<ContainedFolder> openRoot(const std::string& root);
    ~ContainedFolder();
    ContainedFolder(const ContainedFolder&) = delete;
    ContainedFolder& operator=(const ContainedFolder&) = delete;

    // The folder `name` (one part, no separator) inside this one, made when missing. A
    // symbolic link or junction of that name is removed as a link (what it points to is
    // left alone) and a real folder made in its place; a file of that name gives nothing.
    // On Windows the folder cannot be renamed or removed while the object lives.
    std::unique_ptr<ContainedFolder> enter(const std::string& name);

    // A new file with a unique name beginning with `stem` inside this folder, open for
    // writing, that nobody else can have opened; `path` is its full path.
    std::optional<NewFile> createUniqueFile(const std::string& stem);

    // Renames the file `from` of this folder to `to` in one step, replacing a file of that
    // name, even a read-only one. A link of that name (to a file or a folder) is replaced
    // itself, never followed; a real folder of that name is not replaced.
    bool replace(const std::string& from, const std::string& to);

    // Removes the file `name` of this folder (a link: the link only).
    void remove(const std::string& name);

    // The folder's path, without a final separator.
    const std::string& path() const;

  private:
    ContainedFolder();
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace quenvo::platform
