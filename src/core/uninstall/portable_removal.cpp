/*
 * Deletes the files a portable program's record lists, then the folders that became empty, then
 * the program's folder, and reports which files went, were missing or stayed.
 * RemovePortableProgram first asks AnyPlacedFileThere whether anything is left, then calls
 * RemovePlacedFiles and turns its lists into an uninstall status with a Spanish note.
 */
#include "core/uninstall/portable_removal.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

namespace quenvo::uninstall {

namespace {

namespace fs = std::filesystem;

// From the UTF-8 form: a plain narrow path reads as Latin-1 on Windows.
fs::path utf8Path(const std::string& text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}

// Whether `path` lies strictly inside `folder` (both made lexically normal).
bool isInside(const fs::path& path, const fs::path& folder) {
    const fs::path relative = path.lexically_normal().lexically_relative(folder.lexically_normal());
    // lexically_relative gives "." for the folder itself and a path starting with ".." for
    // anything outside, so only inner paths pass: with folder C:/P, C:/P/a/b gives a/b (inside),
    // C:/P gives "." and C:/Q gives ../Q. An empty result, as for different roots, also counts as
    // outside.
    return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

// Removes `folder` when it is an empty folder (not a link); never anything in it.
bool removeIfEmptyFolder(const fs::path& folder) {
    std::error_code error;
    // symlink_status keeps a link to a folder from counting as a folder, so it is never followed
    // or removed here.
    const fs::file_status status = fs::symlink_status(folder, error);
    if (error || !fs::is_directory(status) || !fs::is_empty(folder, error) || error) {
        return false;
    }
    return fs::remove(folder, error) && !error;
}

} // namespace

PortableRemoval RemovePlacedFiles(const PlacedFiles& placed) {
    PortableRemoval removal;
    const fs::path folder = utf8Path(placed.folder);
    // The folders inside the program's folder that held a removed file, deepest first.
    std::set<fs::path, std::greater<>> emptied;
    for (const std::string& file : placed.files) {
        const fs::path path = utf8Path(file);
        std::error_code error;
        const fs::file_status status = fs::symlink_status(path, error);
        // A file already gone goes to missing rather than kept, so a file deleted by hand does not
        // fail the removal.
        if (!fs::exists(status)) {
            removal.missing.push_back(file);
            continue;
        }
        if (!(fs::is_regular_file(status) || fs::is_symlink(status)) || !fs::remove(path, error) ||
            error) {
            removal.kept.push_back(file);
            continue;
        }
        removal.removed.push_back(file);
        // With no folder recorded, no folders are climbed or removed, only the files.
        if (!placed.folder.empty()) {
            for (fs::path parent = path.parent_path(); isInside(parent, folder);
                 parent = parent.parent_path()) {
                emptied.insert(parent);
            }
        }
    }
    // The set holds each folder once, however many files it held; descending order puts P/a/b
    // before P/a, so a parent is tried only after its children.
    for (const fs::path& inner : emptied) {
        removeIfEmptyFolder(inner);
    }
    removal.folderRemoved = !placed.folder.empty() && removeIfEmptyFolder(folder);
    return removal;
}

UninstallResult RemovePortableProgram(const std::optional<PlacedFiles>& placed) {
    UninstallResult result;
    if (!placed || !AnyPlacedFileThere(*placed)) {
        result.status = UninstallStatus::NotInstalled;
        result.note = kNothingPlacedNote;
        return result;
    }
    const PortableRemoval removal = RemovePlacedFiles(*placed);
    if (!removal.kept.empty()) {
        std::string kept;
        for (const std::string& path : removal.kept) {
            kept += (kept.empty() ? "«" : ", «") + path + "»";
        }
        result.status = UninstallStatus::Failed;
        result.note = "No se pudieron borrar: " + kept + ".";
        return result;
    }
    result.status = UninstallStatus::Uninstalled;
    return result;
}

bool AnyPlacedFileThere(const PlacedFiles& placed) {
    std::error_code error;
    if (!placed.folder.empty() && fs::exists(fs::symlink_status(utf8Path(placed.folder), error))) {
        return true;
    }
    return std::any_of(placed.files.begin(), placed.files.end(), [](const std::string& file) {
        std::error_code ignored;
        return fs::exists(fs::symlink_status(utf8Path(file), ignored));
    });
}

} // namespace quenvo::uninstall
