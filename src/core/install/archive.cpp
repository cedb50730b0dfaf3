#include "core/install/archive.h"

#include "platform/contained_folder.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/sha256.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_map>
#include <vector>
#include <zip.h>

namespace quenvo::install {

namespace {

// The Unix mode bits that ZIP archives made on Unix carry, whatever the host.
constexpr zip_uint32_t kUnixTypeMask = 0170000;
constexpr zip_uint32_t kUnixLink = 0120000;
constexpr zip_uint32_t kUnixFolder = 0040000;
constexpr zip_uint32_t kUnixOwnerExecute = 0100;
// Deflate packs at most about 1032 to 1; an entry that claims more is built to fill a disk.
constexpr zip_uint64_t kMaxUnpackRatio = 1000;

struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;
using Entry = std::unique_ptr<zip_file_t, EntryCloser>;

// One entry, checked: its path inside the target folder, part by part, and what it is.
struct PlannedEntry {
    zip_uint64_t index = 0;
    std::vector<std::string> parts;
    bool isFolder = false;
    bool executable = false;
    // What the archive says the entry unpacks to.
    zip_uint64_t size = 0;
};

// The entry's path as parts inside the target folder, or nothing when it could reach
// outside it. Backslashes count as separators too: archives made on Windows use them.
std::optional<std::vector<std::string>> SafeRelativePath(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.front() == '\\' ||
        name.find(':') != std::string::npos || name.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= name.size()) {
        const auto end = name.find_first_of("/\\", start);
        std::string part =
            name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part == "..") {
            return std::nullopt;
        }
        if (!part.empty() && part != ".") {
            parts.push_back(std::move(part));
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    if (parts.empty()) {
        return std::nullopt;
    }
    return parts;
}

std::optional<PlannedEntry> CheckEntry(zip_t* archive, zip_uint64_t index) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, index, 0, &stat) != 0 || (stat.valid & ZIP_STAT_NAME) == 0) {
        return std::nullopt;
    }
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && stat.encryption_method != ZIP_EM_NONE) {
        return std::nullopt;
    }
    if ((stat.valid & ZIP_STAT_SIZE) == 0 || (stat.valid & ZIP_STAT_COMP_SIZE) == 0 ||
        (stat.size > 0 &&
         (stat.comp_size == 0 || stat.size / kMaxUnpackRatio > stat.comp_size ||
          (stat.size / kMaxUnpackRatio == stat.comp_size && stat.size % kMaxUnpackRatio != 0)))) {
        return std::nullopt;
    }
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) {
        return std::nullopt;
    }
    const auto mode = attributes >> 16;
    if (system == ZIP_OPSYS_UNIX && (mode & kUnixTypeMask) == kUnixLink) {
        return std::nullopt;
    }
    const std::string name = stat.name;
    auto parts = SafeRelativePath(name);
    if (!parts) {
        return std::nullopt;
    }
    PlannedEntry entry;
    entry.index = index;
    entry.parts = std::move(*parts);
    entry.isFolder = name.back() == '/' || name.back() == '\\' ||
                     (system == ZIP_OPSYS_UNIX && (mode & kUnixTypeMask) == kUnixFolder);
    entry.executable = system == ZIP_OPSYS_UNIX && (mode & kUnixOwnerExecute) != 0;
    entry.size = stat.size;
    return entry;
}

// Writes the entry into a new file in `folder`, then renames it over the name `name`: an
// older file of that name (even a read-only one) is replaced, a link in its place is
// replaced rather than followed, and a failed write leaves no half file. The bytes written
// go into `hash` too, when it is given.
bool WriteEntry(zip_t* archive, const PlannedEntry& planned, platform::ContainedFolder& folder,
                const std::string& name, platform::Sha256* hash) {
    Entry entry(zip_fopen_index(archive, planned.index, 0));
    if (!entry) {
        return false;
    }
    auto created = folder.createUniqueFile(".quenvo-");
    if (!created) {
        return false;
    }
    const std::string temporary = created->path.substr(created->path.find_last_of("/\\") + 1);
    std::unique_ptr<FILE, int (*)(FILE*)> out(created->file, &std::fclose);
    bool written = true;
    zip_uint64_t left = planned.size;
    std::array<char, 64 * 1024> buffer{};
    while (written) {
        const zip_int64_t got = zip_fread(entry.get(), buffer.data(), buffer.size());
        // Never more than the entry declared: the checks before writing relied on it.
        if (got < 0 || static_cast<zip_uint64_t>(got) > left) {
            written = false;
        } else if (got == 0) {
            break;
        } else {
            left -= static_cast<zip_uint64_t>(got);
            const auto size = static_cast<std::size_t>(got);
            written = std::fwrite(buffer.data(), 1, size, out.get()) == size;
            if (hash != nullptr) {
                hash->update(buffer.data(), size);
            }
        }
    }
    written = written && zip_fclose(entry.release()) == 0;
    written = std::fflush(out.get()) == 0 && written;
    platform::setExecutable(out.get(), planned.executable);
    written = std::fclose(out.release()) == 0 && written;
    if (written) {
        written = folder.replace(temporary, name);
    }
    if (!written) {
        folder.remove(temporary);
        return false;
    }
    return true;
}

} // namespace

bool ExtractArchive(const std::string& archivePath, const std::string& folder,
                    std::vector<ExtractedFile>* written) {
    int openError = 0;
    // No ZIP_CHECKCONS: it refuses sound archives that Info-ZIP writes with data descriptors
    // or zip64 records. Damaged data is still caught by the checksum of every entry read.
    Archive archive(zip_open(archivePath.c_str(), ZIP_RDONLY, &openError));
    if (!archive) {
        return false;
    }
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    if (count < 0) {
        return false;
    }
    std::vector<PlannedEntry> entries;
    zip_uint64_t unpacked = 0;
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
        auto entry = CheckEntry(archive.get(), i);
        if (!entry || entry->size > std::numeric_limits<zip_uint64_t>::max() - unpacked) {
            return false;
        }
        unpacked += entry->size;
        entries.push_back(std::move(*entry));
    }
    // The target folder itself, with the folders above it, is made when missing, as the
    // caller named it; only what lies below it is outside reach of its caller's checks.
    std::unique_ptr<platform::ContainedFolder> root = platform::ContainedFolder::openRoot(folder);
    if (!root) {
        std::error_code error;
        // From the UTF-8 form: a plain narrow path reads as Latin-1 on Windows.
        std::filesystem::create_directories(std::u8string(folder.begin(), folder.end()), error);
        root = platform::ContainedFolder::openRoot(folder);
    }
    if (!root) {
        return false;
    }
    // Refused before the first byte: a disk filled half-way hurts every other program too.
    std::error_code spaceError;
    const std::filesystem::space_info space =
        std::filesystem::space(std::u8string(folder.begin(), folder.end()), spaceError);
    if (spaceError || unpacked > space.available) {
        return false;
    }
    // Where each written file's record is, so that a name the archive repeats keeps the
    // hash of what was written last.
    std::unordered_map<std::string, std::size_t> recorded;
    std::optional<platform::Sha256> hash;
    if (written != nullptr) {
        hash.emplace();
    }
    for (const auto& entry : entries) {
        // Every folder on the way is entered from the one above it, never through a link,
        // and stays held while the entry is written.
        std::vector<std::unique_ptr<platform::ContainedFolder>> chain;
        platform::ContainedFolder* current = root.get();
        const std::size_t folderParts =
            entry.isFolder ? entry.parts.size() : entry.parts.size() - 1;
        for (std::size_t i = 0; i < folderParts; ++i) {
            chain.push_back(current->enter(entry.parts[i]));
            current = chain.back().get();
            if (current == nullptr) {
                return false;
            }
        }
        if (entry.isFolder) {
            continue;
        }
        const std::string& name = entry.parts.back();
        if (!WriteEntry(archive.get(), entry, *current, name, hash ? &*hash : nullptr)) {
            return false;
        }
        if (written != nullptr) {
            ExtractedFile file{current->path() + platform::pathSeparator() + name,
                               hash->finishHex()};
            const auto [at, added] = recorded.try_emplace(file.path, written->size());
            if (added) {
                written->push_back(std::move(file));
            } else {
                (*written)[at->second] = std::move(file);
            }
        }
    }
    return true;
}

} // namespace quenvo::install
