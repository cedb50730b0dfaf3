// Unpacking ZIP archives that the store downloaded.
#pragma once

#include <string>

namespace quenvo::install {

// Extracts every entry of the ZIP archive into `folder`, creating the sub-folders that
// the entries name and replacing files of the same name. False on any failure: a missing,
// unreadable or damaged archive, an encrypted entry, a file that cannot be written.
//
// A downloaded archive is outside input: before anything is written every entry is
// checked, and an archive with an entry whose path is absolute, names a drive or climbs
// out with "..", or with a link entry, is refused as a failed extraction.
bool ExtractArchive(const std::string& archivePath, const std::string& folder);

} // namespace quenvo::install
