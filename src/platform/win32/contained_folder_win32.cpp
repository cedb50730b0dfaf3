#include "platform/contained_folder.h"
#include "platform/win32/wide_text.h"

#include <windows.h>

namespace quenvo::platform {

namespace {

// Opens a folder without following a reparse point at its own name. Reading is asked for
// so that the share mode counts: without FILE_SHARE_DELETE nobody can rename or remove the
// folder (and so put a junction in its place) while the handle is open, and sharing
// writing lets files be made and renamed inside it.
HANDLE openFolderNoFollow(const std::wstring& path) {
    return CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

bool heldIsRealFolder(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(handle, &information)) {
        return false;
    }
    const DWORD attributes = information.dwFileAttributes;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

// Removes a symbolic link or junction itself: RemoveDirectory on a folder link, DeleteFile
// on a file link; neither touches what the link points to.
bool removeLinkItself(const std::wstring& path, DWORD attributes) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return RemoveDirectoryW(path.c_str()) != 0;
    }
    return DeleteFileW(path.c_str()) != 0;
}

} // namespace

struct ContainedFolder::State {
    HANDLE Handle = INVALID_HANDLE_VALUE;
    std::string Path;
};

ContainedFolder::ContainedFolder() : state_(std::make_unique<State>()) {}

ContainedFolder::~ContainedFolder() {
    if (state_->Handle != INVALID_HANDLE_VALUE) {
        CloseHandle(state_->Handle);
    }
}

std::unique_ptr<ContainedFolder> ContainedFolder::openRoot(const std::string& root) {
    std::string path = root;
    while (path.size() > 3 && (path.back() == '\\' || path.back() == '/')) {
        path.pop_back();
    }
    // The root may itself be reached through a link its owner made: only what lies below
    // it is checked.
    const HANDLE handle = CreateFileW(win32::widen(path).c_str(),
                                      FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    std::unique_ptr<ContainedFolder> folder(new ContainedFolder());
    folder->state_->Handle = handle;
    folder->state_->Path = path;
    return folder;
}

std::unique_ptr<ContainedFolder> ContainedFolder::enter(const std::string& name) {
    const std::string path = state_->Path + "\\" + name;
    const std::wstring wide = win32::widen(path);
    // A few rounds: someone may be making and removing links of that name meanwhile.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            const DWORD error = GetLastError();
            if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
                return nullptr;
            }
            if (!CreateDirectoryW(wide.c_str(), nullptr) &&
                GetLastError() != ERROR_ALREADY_EXISTS) {
                return nullptr;
            }
            continue;
        }
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            if (!removeLinkItself(wide, attributes)) {
                return nullptr;
            }
            continue;
        }
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            return nullptr;
        }
        const HANDLE handle = openFolderNoFollow(wide);
        if (handle == INVALID_HANDLE_VALUE) {
            return nullptr;
        }
        // Checked again through the handle: the name may have changed since its attributes
        // were read; once held it cannot.
        if (!heldIsRealFolder(handle)) {
            CloseHandle(handle);
            continue;
        }
        std::unique_ptr<ContainedFolder> folder(new ContainedFolder());
        folder->state_->Handle = handle;
        folder->state_->Path = path;
        return folder;
    }
    return nullptr;
}

std::optional<NewFile> ContainedFolder::createUniqueFile(const std::string& stem) {
    // CREATE_NEW never opens an existing name, a link included.
    return platform::createUniqueFile(state_->Path, stem);
}

bool ContainedFolder::replace(const std::string& from, const std::string& to) {
    const std::wstring target = win32::widen(state_->Path + "\\" + to);
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            // A link is removed as a link: clearing its attributes or renaming over a folder
            // link would reach, or fail on, what it points to.
            if (!removeLinkItself(target, attributes)) {
                return false;
            }
        } else if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
            SetFileAttributesW(target.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
        }
    }
    // Renaming replaces the name itself; a link put there meanwhile is replaced, not
    // followed, and a folder is not replaced.
    return MoveFileExW(win32::widen(state_->Path + "\\" + from).c_str(), target.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

void ContainedFolder::remove(const std::string& name) {
    DeleteFileW(win32::widen(state_->Path + "\\" + name).c_str());
}

const std::string& ContainedFolder::path() const {
    return state_->Path;
}

} // namespace quenvo::platform
