// Unpacking ZIP archives that the store downloaded.
#pragma once

#include <string>
#include <vector>

namespace quenvo::install {

// A file that an extraction wrote, with the SHA-256 of the bytes written (64 lower-case hex
// digits), taken as they were written.
struct ExtractedFile {
    std::string path;
    std::string sha256;
};

// Extracts every entry of the ZIP archive into `folder`, creating the sub-folders that
// the entries name and replacing files of the same name. False on any failure: a missing,
// unreadable or damaged archive, an encrypted entry, a file that cannot be written. When
// `written` is given, every file written is added to it (a name the archive repeats, once).
//
// A downloaded archive is outside input: before anything is written every entry is
// checked, and an archive with an entry whose path is absolute, names a drive or climbs
// out with "..", or with a link entry, is refused as a failed extraction; so is one whose
// entries unpack to more than the target's free space, or with an entry that claims to
// unpack to more than 1000 times its packed size.
//
// Nothing is written through a link that someone left below `folder`: a symbolic link or
// junction where an entry's folder or file goes is removed as a link (what it points to
// stays untouched) and the entry written in its place.
bool ExtractArchive(const std::string& archivePath, const std::string& folder,
                    std::vector<ExtractedFile>* written = nullptr);

} // namespace quenvo::install
