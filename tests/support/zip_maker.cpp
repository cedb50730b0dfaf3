/*
 * Builds an archive at path with libzip, replacing any file already there. Each entry is added as
 * a folder, or as a file read from a buffer; it then gets Unix mode bits in its external
 * attributes and, optionally, AES-256 encryption. Nothing is written to disk until zip_close. Any
 * failure after the open discards the archive and throws with libzip's message.
 */
#include "support/zip_maker.h"

#include <stdexcept>
#include <zip.h>

namespace quenvo::test {

void MakeZip(const std::string& path, const std::vector<ZipEntry>& entries) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) {
        throw std::runtime_error("cannot create " + path);
    }
    // fail takes libzip's error text before discarding the archive, then throws; it never returns.
    const auto fail = [&](const std::string& what) {
        const std::string message = what + ": " + zip_strerror(archive);
        zip_discard(archive);
        throw std::runtime_error(message);
    };
    for (const auto& entry : entries) {
        zip_int64_t index = 0;
        if (entry.kind == ZipEntry::Kind::Folder) {
            index = zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            // The buffer is neither copied nor freed here, so each entry's content must stay alive
            // until zip_close reads it. A symlink is stored as a file whose content is its target.
            zip_source_t* source =
                zip_source_buffer(archive, entry.content.data(), entry.content.size(), 0);
            if (source == nullptr) {
                fail("source for " + entry.name);
            }
            index = zip_file_add(archive, entry.name.c_str(), source,
                                 ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
            if (index < 0) {
                // A source that was not added still belongs to the caller; once added, the archive
                // owns it.
                zip_source_free(source);
            }
        }
        if (index < 0) {
            fail("adding " + entry.name);
        }
        const auto at = static_cast<zip_uint64_t>(index);
        // The Unix mode bits of the ZIP format, the same on every host.
        constexpr unsigned kFolder = 0040000, kLink = 0120000, kFile = 0100000;
        // For example, an executable file gets 0100000 | 0755 = 0100755; the shift places it in
        // the upper 16 bits, where Unix extractors read the mode.
        const unsigned mode = entry.kind == ZipEntry::Kind::Folder    ? (kFolder | 0755)
                              : entry.kind == ZipEntry::Kind::Symlink ? (kLink | 0777)
                              : entry.executable                      ? (kFile | 0755)
                                                                      : (kFile | 0644);
        if (zip_file_set_external_attributes(archive, at, 0, ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(mode) << 16) != 0) {
            fail("attributes of " + entry.name);
        }
        // An empty password leaves the entry unencrypted.
        if (!entry.password.empty() &&
            zip_file_set_encryption(archive, at, ZIP_EM_AES_256, entry.password.c_str()) != 0) {
            fail("encrypting " + entry.name);
        }
    }
    // If zip_close fails, the archive is still open, so fail can discard it.
    if (zip_close(archive) != 0) {
        fail("writing " + path);
    }
}

} // namespace quenvo::test
