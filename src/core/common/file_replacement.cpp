/*
 * Creates a uniquely named file in the target's folder and lets the caller write to it. On commit
 * it flushes that file, closes it and moves it over the target; if commit has not succeeded, the
 * destructor deletes it. Each construction also removes old new files left beside the same target.
 * ReplaceFileContent runs the whole sequence for one text.
 */
#include "core/common/file_replacement.h"

#include "platform/files.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

namespace quenvo {

FileReplacement::FileReplacement(std::string target) : target_(std::move(target)) {
    const std::filesystem::path path(target_);
    // A bare file name places the new file in the current folder.
    const std::string folder = path.has_parent_path() ? path.parent_path().string() : ".";
    std::optional<platform::NewFile> created =
        platform::createUniqueFile(folder, ReplacementStem(target_));
    if (!created) {
        // Creation failed: file_ stays null, path_ stays empty, and no sweep runs.
        return;
    }
    file_ = created->file;
    path_ = std::move(created->path);
    platform::setExecutable(file_, false);
    RemoveStaleReplacements(target_, kStaleReplacementAge);
}

FileReplacement::~FileReplacement() {
    // Closed before it is removed: Windows cannot remove a file that is still open.
    if (file_ != nullptr) {
        std::fclose(file_);
    }
    if (!path_.empty() && !committed_) {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
}

bool FileReplacement::commit() {
    if (file_ == nullptr || committed_) {
        return false;
    }
    const bool flushed = platform::flushToDisk(file_);
    // The close is tried even when the flush failed. std::exchange clears file_, so the destructor
    // never closes it twice. On failure committed_ stays false and the destructor removes the new
    // file; a second commit returns false.
    const bool closed = std::fclose(std::exchange(file_, nullptr)) == 0 && flushed;
    committed_ = closed && platform::replaceFile(path_, target_);
    return committed_;
}

std::string ReplacementStem(const std::string& target) {
    return std::filesystem::path(target).filename().string() + ".quenvo-";
}

void RemoveStaleReplacements(const std::string& target, std::chrono::seconds age) {
    namespace fs = std::filesystem;
    const fs::path path(target);
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const std::string stem = ReplacementStem(target);
    // Files last written before this instant are old enough to remove.
    const auto before = fs::file_time_type::clock::now() - age;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        // The unique part that createUniqueFile adds: six to eight letters or digits.
        const std::string_view unique =
            std::string_view(name).substr(std::min(name.size(), stem.size()));
        // E.g. "catalog.json.quenvo-a1B2c3" gives the unique part "a1B2c3", six characters. The
        // min above keeps substr in range when the name is shorter than the stem.
        const bool ours =
            name.starts_with(stem) && unique.size() >= 6 && unique.size() <= 8 &&
            std::all_of(unique.begin(), unique.end(), [](char c) {
                return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            });
        std::error_code ignored;
        // Symbolic links are skipped, and a file whose write time cannot be read is kept.
        if (ours && entry->is_regular_file(ignored) && !entry->is_symlink(ignored) &&
            entry->last_write_time(ignored) < before && !ignored) {
            fs::remove(entry->path(), ignored);
        }
    }
}

bool ReplaceFileContent(const std::string& path, std::string_view content) {
    FileReplacement replacement(path);
    if (!replacement.isOpen()) {
        return false;
    }
    // An empty view may have no data at all, which fwrite must not be given.
    if (!content.empty() &&
        std::fwrite(content.data(), 1, content.size(), replacement.file()) != content.size()) {
        return false;
    }
    // With empty content nothing is written, and the commit still leaves the target empty.
    return replacement.commit();
}

} // namespace quenvo
