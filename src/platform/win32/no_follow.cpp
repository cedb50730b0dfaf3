/*
 * Opens and deletes filesystem entries without following reparse points. openWithoutFollowing
 * opens a link or junction as itself, openEntry also checks that the handle is the entry the name
 * showed, and deleteOnClose marks that handle for deletion. That is how removeWithoutFollowing,
 * and callers that walk a tree, remove a link rather than what it points at.
 */
#include "platform/win32/no_follow.h"

namespace quenvo::platform::win32 {

OwnedHandle openWithoutFollowing(const std::wstring& path, DWORD access) {
    // FILE_FLAG_BACKUP_SEMANTICS is what lets a folder be opened at all, and sharing every mode
    // keeps other open handles from blocking this one.
    return OwnedHandle(CreateFileW(
        path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

DWORD attributesOfHandle(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(handle, &information)) {
        return INVALID_FILE_ATTRIBUTES;
    }
    return information.dwFileAttributes;
}

OwnedHandle openEntry(const std::wstring& path, DWORD access, DWORD& attributes) {
    attributes = INVALID_FILE_ATTRIBUTES;
    // The name's own attributes: GetFileAttributesW does not follow a link at the end.
    const DWORD named = GetFileAttributesW(path.c_str());
    OwnedHandle handle = openWithoutFollowing(path, access);
    if (!handle.valid()) {
        return handle;
    }
    attributes = attributesOfHandle(handle.get());
    // If the name showed a reparse point but the opened entry is not one, the name changed between
    // the two reads, so the handle is dropped rather than used on a different entry.
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        (named != INVALID_FILE_ATTRIBUTES && (named & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
         (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)) {
        handle.reset();
        attributes = INVALID_FILE_ATTRIBUTES;
        SetLastError(ERROR_CANT_ACCESS_FILE);
    }
    return handle;
}

// Windows refuses a delete disposition on a read-only entry, so that flag is cleared first through
// the same handle.
bool deleteOnClose(HANDLE handle, DWORD attributes) {
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        FILE_BASIC_INFO basic{};
        // Zero times stay as they are; the attributes lose only the read-only flag, and a
        // value of zero would mean "unchanged", so a plain entry is written as "normal".
        const DWORD kept = attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
        basic.FileAttributes = kept == 0 ? FILE_ATTRIBUTE_NORMAL : kept;
        SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic);
    }
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                      sizeof disposition) != 0;
}

bool removeWithoutFollowing(const std::wstring& path) {
    DWORD attributes = INVALID_FILE_ATTRIBUTES;
    OwnedHandle handle = openEntry(
        path, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | SYNCHRONIZE, attributes);
    if (!handle.valid()) {
        // A path that is already gone counts as removed.
        return GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND;
    }
    if (!deleteOnClose(handle.get(), attributes)) {
        return false;
    }
    // The entry goes only when its last handle closes, so ours is closed before the name is
    // checked.
    handle.reset();
    return GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES;
}

} // namespace quenvo::platform::win32
