// Real ZIP archives for the extraction tests, written with libzip, including the kinds
// that a careful extractor must refuse.
#pragma once

#include <string>
#include <vector>

namespace quenvo::test {

struct ZipEntry {
    enum class Kind { File, Folder, Symlink };
    std::string name;
    // The file's content, or the link's target.
    std::string content;
    Kind kind = Kind::File;
    // Encrypted with AES-256 under this password when not empty.
    std::string password;
    bool executable = false;
};

// Writes the archive at `path`; throws when libzip refuses.
void MakeZip(const std::string& path, const std::vector<ZipEntry>& entries);

} // namespace quenvo::test
