/*
 * Extracts a setup archive into a fresh private folder, recording each file's hash as it is
 * written. Later each file is opened through a hold and hashed again. The extraction must come
 * first, because its list of paths and hashes is what the holds are checked against.
 */
#include "core/install/extracted_setup.h"

#include "platform/folders.h"
#include "platform/sha256.h"

#include <array>

namespace quenvo::install {

namespace {

// The SHA-256 of everything that can still be read through `held`, or nothing on a
// failed read.
std::optional<std::string> hashThrough(platform::HeldFile& held) {
    // Reads in 64 KiB chunks until a read returns zero. A negative count counts as a failed read,
    // and the partial hash is then dropped.
    platform::Sha256 hash;
    std::array<char, 64 * 1024> buffer{};
    for (;;) {
        const std::int64_t got = held.read(buffer.data(), buffer.size());
        if (got < 0) {
            return std::nullopt;
        }
        if (got == 0) {
            return hash.finishHex();
        }
        hash.update(buffer.data(), static_cast<std::size_t>(got));
    }
}

} // namespace

std::optional<ExtractedSetup> ExtractSetupArchive(const std::string& archive,
                                                  const std::string& parent) {
    const std::optional<std::string> folder = platform::createPrivateFolder(parent, "extraido-");
    if (!folder) {
        return std::nullopt;
    }
    ExtractedSetup setup;
    // The separator is appended so that the runner can build the program's path by prefixing the
    // folder to the rest of the path.
    setup.folder = *folder + platform::pathSeparator();
    if (!ExtractArchive(archive, *folder, &setup.files)) {
        // A failed extraction may have written some files, so the whole new folder goes.
        platform::deleteFolderTree(*folder);
        return std::nullopt;
    }
    return setup;
}

std::optional<ExtractedHolds> HoldExtractedFiles(const std::vector<ExtractedFile>& files) {
    ExtractedHolds holds;
    holds.reserve(files.size());
    for (const ExtractedFile& file : files) {
        std::unique_ptr<platform::HeldFile> held = platform::HeldFile::open(file.path);
        // A failed open or failed read yields nothing, and nothing never equals the recorded hash,
        // so both reject the file. Returning early also releases every hold taken so far.
        if (!held || hashThrough(*held) != file.sha256) {
            return std::nullopt;
        }
        holds.push_back(std::move(held));
    }
    // An empty list gives an empty set of holds and counts as success.
    return holds;
}

} // namespace quenvo::install
