#include "core/install/archive.h"

#include "platform/files.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>
#include <zip.h>

namespace quenvo::install {

namespace fs = std::filesystem;

namespace {

// The Unix mode bits that ZIP archives made on Unix carry, whatever the host.
constexpr zip_uint32_t kUnixTypeMask = 0170000;
constexpr zip_uint32_t kUnixLink = 0120000;
constexpr zip_uint32_t kUnixFolder = 0040000;
constexpr zip_uint32_t kUnixOwnerExecute = 0100;

struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;
using Entry = std::unique_ptr<zip_file_t, EntryCloser>;

// One entry, checked: its relative path inside the target folder and what it is.
struct PlannedEntry {
    zip_uint64_t index = 0;
    fs::path relative;
    bool isFolder = false;
    bool executable = false;
};

// The entry's path as parts inside the target folder, or nothing when it could reach
// outside it. Backslashes count as separators too: archives made on Windows use them.
std::optional<fs::path> SafeRelativePath(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.front() == '\\' ||
        name.find(':') != std::string::npos || name.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    fs::path relative;
    std::size_t start = 0;
    while (start <= name.size()) {
        const auto end = name.find_first_of("/\\", start);
        const std::string part =
            name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part == "..") {
            return std::nullopt;
        }
        if (!part.empty() && part != ".") {
            relative /= part;
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    if (relative.empty()) {
        return std::nullopt;
    }
    return relative;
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
    auto relative = SafeRelativePath(name);
    if (!relative) {
        return std::nullopt;
    }
    PlannedEntry entry;
    entry.index = index;
    entry.relative = *relative;
    entry.isFolder = name.back() == '/' || name.back() == '\\' ||
                     (system == ZIP_OPSYS_UNIX && (mode & kUnixTypeMask) == kUnixFolder);
    entry.executable = system == ZIP_OPSYS_UNIX && (mode & kUnixOwnerExecute) != 0;
    return entry;
}

// Writes the entry into a new file beside the destination, then renames it over the
// destination: an older file of that name (even a read-only one) is replaced, a link in
// its place is replaced rather than followed, and a failed write leaves no half file.
bool WriteEntry(zip_t* archive, const PlannedEntry& planned, const fs::path& destination) {
    Entry entry(zip_fopen_index(archive, planned.index, 0));
    if (!entry) {
        return false;
    }
    auto created = platform::createUniqueFile(destination.parent_path().string(), ".quenvo-");
    if (!created) {
        return false;
    }
    const std::string name = created->path;
    std::unique_ptr<FILE, int (*)(FILE*)> out(created->file, &std::fclose);
    bool written = true;
    std::array<char, 64 * 1024> buffer{};
    while (written) {
        const zip_int64_t got = zip_fread(entry.get(), buffer.data(), buffer.size());
        if (got < 0) {
            written = false;
        } else if (got == 0) {
            break;
        } else {
            const auto size = static_cast<std::size_t>(got);
            written = std::fwrite(buffer.data(), 1, size, out.get()) == size;
        }
    }
    written = written && zip_fclose(entry.release()) == 0;
    written = std::fflush(out.get()) == 0 && written;
    platform::setExecutable(out.get(), planned.executable);
    written = std::fclose(out.release()) == 0 && written;
    if (written) {
        written = platform::replaceFile(name, destination.string());
    }
    if (!written) {
        std::error_code error;
        fs::remove(name, error);
        return false;
    }
    return true;
}

} // namespace

bool ExtractArchive(const std::string& archivePath, const std::string& folder) {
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
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
        auto entry = CheckEntry(archive.get(), i);
        if (!entry) {
            return false;
        }
        entries.push_back(std::move(*entry));
    }
    const fs::path root(folder);
    std::error_code error;
    for (const auto& entry : entries) {
        const fs::path destination = root / entry.relative;
        if (entry.isFolder) {
            fs::create_directories(destination, error);
            if (error || !fs::is_directory(destination, error)) {
                return false;
            }
            continue;
        }
        fs::create_directories(destination.parent_path(), error);
        if (error || !WriteEntry(archive.get(), entry, destination)) {
            return false;
        }
    }
    return true;
}

} // namespace quenvo::install
