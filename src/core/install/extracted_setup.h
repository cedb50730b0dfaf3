// A kind "4" archive's files: taken out into a private folder of their own, hashed as they
// are written, and held against writers from then until the setup program among them has
// ended, so that what starts is what the archive held. Runs on the installation runner's
// thread.
#pragma once

#include "core/install/archive.h"
#include "platform/held_file.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quenvo::install {

struct ExtractedSetup {
    // The private folder, ending with the separator.
    std::string folder;
    std::vector<ExtractedFile> files;
};

// Takes the files of `archive` out into a new folder inside `parent` that nobody but the
// store uses (mode 0700 on POSIX systems; on Windows it takes the permissions of `parent`,
// the run's own download folder), with the hash of each file as it was written. Nothing
// when the folder cannot be made or the archive cannot be extracted; the folder is then
// removed again.
std::optional<ExtractedSetup> ExtractSetupArchive(const std::string& archive,
                                                  const std::string& parent);

// The holds on every file of an extraction; releasing them lets the files be changed.
using ExtractedHolds = std::vector<std::unique_ptr<platform::HeldFile>>;

// Holds every file and hashes it again through its hold: nothing when one cannot be held
// (removed, or a link or anything but a file put in its place) or its bytes are no longer
// those that were written. Where holds shut writers out (Windows) the files stay as they
// are while the holds live; elsewhere the private folder keeps others out.
std::optional<ExtractedHolds> HoldExtractedFiles(const std::vector<ExtractedFile>& files);

} // namespace quenvo::install
