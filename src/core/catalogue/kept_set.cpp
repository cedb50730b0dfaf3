/*
 * Keeps the four catalogue files consistent across processes and crashes, using a lock file,
 * "<name>.next" staging files and a switch mark. ReplaceKeptSet stages the new files, marks the
 * switch, renames them into place and unmarks. SettleKeptSet, which LockKeptSet runs for each new
 * holder of the lock, completes a marked switch or discards unmarked staging files. Whether the
 * mark exists is what decides if the staged set counts.
 */
#include "core/catalogue/kept_set.h"

#include "core/catalogue/signed_catalogue.h"
#include "core/catalogue/signed_index.h"
#include "core/common/file_replacement.h"
#include "platform/files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace quenvo {

namespace {

constexpr const char* kLockFileName = "catalogue.lock";
constexpr const char* kSwitchFileName = "catalogue.switch";

std::string nextPath(const std::string& path) {
    return path + ".next";
}

// From the UTF-8 form: a plain narrow path reads as the ANSI code page on Windows.
std::filesystem::path fromUtf8(const std::string& path) {
    return std::u8string(path.begin(), path.end());
}

bool exists(const std::string& path) {
    std::error_code error;
    // Any error, such as a missing folder, counts as absent.
    return std::filesystem::is_regular_file(fromUtf8(path), error);
}

void removeFile(const std::string& path) {
    std::error_code ignored;
    // Failures are ignored; a staging file left behind is handled by a later settle.
    std::filesystem::remove(fromUtf8(path), ignored);
}

} // namespace

std::vector<std::string> KeptSetPaths(const std::string& catalogPath) {
    // The catalogue comes first and its three companions sit beside it; ReplaceKeptSet compares
    // paths with these strings exactly.
    return {catalogPath, CatalogueSiblingPath(catalogPath, kSha256ListFileName),
            CatalogueSiblingPath(catalogPath, kSignedIndexSignatureFileName),
            CatalogueSiblingPath(catalogPath, kSignedIndexFileName)};
}

void SettleKeptSet(const std::string& catalogPath) {
    const std::string mark = CatalogueSiblingPath(catalogPath, kSwitchFileName);
    const bool switching = exists(mark);
    for (const std::string& path : KeptSetPaths(catalogPath)) {
        const std::string next = nextPath(path);
        if (!exists(next)) {
            continue;
        }
        // Under a mark each staged file replaces its target. Without a mark, or when that rename
        // fails, the staged file is discarded.
        if (!switching || !platform::replaceFile(next, path)) {
            removeFile(next);
        }
    }
    if (switching) {
        removeFile(mark);
    }
}

std::unique_ptr<platform::FileLock> LockKeptSet(const std::string& catalogPath, bool& busy,
                                                std::chrono::milliseconds wait) {
    // Reset first, so the caller can tell a held lock from a lock file that would not open.
    busy = false;
    std::unique_ptr<platform::FileLock> lock =
        platform::lockFile(CatalogueSiblingPath(catalogPath, kLockFileName), wait, busy);
    // Only the holder of the lock may settle: another process may be between its steps.
    if (lock) {
        SettleKeptSet(catalogPath);
    }
    return lock;
}

bool ReplaceKeptSet(const std::string& catalogPath, const std::vector<KeptFileContent>& files,
                    const KeptSetStep& afterStep) {
    const std::vector<std::string> setPaths = KeptSetPaths(catalogPath);
    std::size_t steps = 0;
    const auto stepDone = [&] {
        if (afterStep) {
            afterStep(++steps);
        }
    };
    for (const KeptFileContent& file : files) {
        // Only the set's own files: the switch names nothing else.
        if (std::find(setPaths.begin(), setPaths.end(), file.path) == setPaths.end() ||
            !ReplaceFileContent(nextPath(file.path), file.content)) {
            for (const KeptFileContent& written : files) {
                removeFile(nextPath(written.path));
            }
            return false;
        }
        stepDone();
    }
    // From here on the new set is the kept one, whatever happens to this process.
    const std::string mark = CatalogueSiblingPath(catalogPath, kSwitchFileName);
    // Writing the mark is the commit point; if it cannot be written, the staging files are removed
    // as above.
    if (!ReplaceFileContent(mark, {})) {
        for (const KeptFileContent& written : files) {
            removeFile(nextPath(written.path));
        }
        return false;
    }
    stepDone();
    bool renamed = true;
    // Every rename is tried even after one fails, and each counts as a step. With four files,
    // steps 1 to 4 are the writes, 5 is the mark and 6 to 9 are the renames.
    for (const KeptFileContent& file : files) {
        renamed = platform::replaceFile(nextPath(file.path), file.path) && renamed;
        stepDone();
    }
    // After a failed rename the mark stays, so the next SettleKeptSet retries the renames.
    if (renamed) {
        removeFile(mark);
    }
    return renamed;
}

} // namespace quenvo
