#include "platform/files.h"
#include "platform/win32/no_follow.h"
#include "platform/win32/wide_text.h"

#include <windows.h>

#include <fcntl.h>
#include <filesystem>
#include <io.h>
#include <random>
#include <system_error>

namespace quenvo::platform {

namespace fs = std::filesystem;

std::optional<NewFile> createUniqueFile(const std::string& folder, const std::string& stem) {
    std::string base = folder;
    if (!base.empty() && base.back() != '\\' && base.back() != '/') {
        base.push_back('\\');
    }
    std::random_device random;
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = base + stem;
        for (int i = 0; i < 8; ++i) {
            name.push_back(kDigits[random() % 36]);
        }
        // CREATE_NEW fails when the name exists, so a file planted there is never opened.
        HANDLE handle = CreateFileW(win32::widen(name).c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS) {
                continue;
            }
            return std::nullopt;
        }
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY | _O_WRONLY);
        if (fd < 0) {
            CloseHandle(handle);
            DeleteFileW(win32::widen(name).c_str());
            return std::nullopt;
        }
        std::FILE* file = _fdopen(fd, "wb");
        if (file == nullptr) {
            _close(fd);
            DeleteFileW(win32::widen(name).c_str());
            return std::nullopt;
        }
        return NewFile{file, name};
    }
    return std::nullopt;
}

std::optional<NewFile> createNewFile(const std::string& path) {
    const std::wstring wide = win32::widen(path);
    // CREATE_NEW fails when the name exists, a link or junction included.
    HANDLE handle = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY | _O_WRONLY);
    if (fd < 0) {
        CloseHandle(handle);
        DeleteFileW(wide.c_str());
        return std::nullopt;
    }
    std::FILE* file = _fdopen(fd, "wb");
    if (file == nullptr) {
        _close(fd);
        DeleteFileW(wide.c_str());
        return std::nullopt;
    }
    return NewFile{file, path};
}

void setExecutable(std::FILE*, bool) {}

bool flushToDisk(std::FILE* file) {
    if (std::fflush(file) != 0) {
        return false;
    }
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    return handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle) != 0;
}

bool replaceFile(const std::string& from, const std::string& to) {
    const std::wstring target = win32::widen(to);
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        SetFileAttributesW(target.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
    }
    return MoveFileExW(win32::widen(from).c_str(), target.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

namespace {

// Windows refuses paths beyond MAX_PATH unless they carry the long-path prefix, which in
// turn wants a full path with backslashes only.
std::wstring longPath(const fs::path& full) {
    std::wstring text = full.wstring();
    for (wchar_t& c : text) {
        c = c == L'/' ? L'\\' : c;
    }
    if (text.starts_with(L"\\\\?\\")) {
        return text;
    }
    if (text.starts_with(L"\\\\")) {
        return L"\\\\?\\UNC\\" + text.substr(2);
    }
    return L"\\\\?\\" + text;
}

fs::path fullPath(const std::string& path, std::error_code& error) {
    return fs::absolute(fs::path(std::u8string(path.begin(), path.end())), error)
        .lexically_normal();
}

bool isFolder(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Creates a folder and its missing parents, through the long-path form. The deepest folder
// that exists must be a real one: a copy into a junction or link would land wherever it
// points.
bool createFolders(const fs::path& folder) {
    const std::wstring path = longPath(folder);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        return isFolder(attributes) && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
    }
    if (folder.has_relative_path() && !createFolders(folder.parent_path())) {
        return false;
    }
    return CreateDirectoryW(path.c_str(), nullptr) != 0 ||
           isFolder(GetFileAttributesW(path.c_str()));
}

} // namespace

bool ForceCopyFile(const std::string& source, const std::string& destination) {
    std::error_code error;
    const fs::path from = fullPath(source, error);
    const fs::path to = error ? fs::path() : fullPath(destination, error);
    if (error) {
        return false;
    }
    const DWORD sourceAttributes = GetFileAttributesW(longPath(from).c_str());
    if (sourceAttributes == INVALID_FILE_ATTRIBUTES ||
        (sourceAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return false;
    }
    if (to.has_relative_path() && !createFolders(to.parent_path())) {
        return false;
    }
    const std::wstring target = longPath(to);
    const DWORD targetAttributes = GetFileAttributesW(target.c_str());
    if (targetAttributes != INVALID_FILE_ATTRIBUTES) {
        // The old copy goes through a handle on the entry itself, its read-only flag cleared
        // there: a link in its place is removed as a link, and a folder is not removed.
        if ((targetAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
            (targetAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
            return false;
        }
        if (!win32::removeWithoutFollowing(target)) {
            return false;
        }
    }
    if (CopyFileW(longPath(from).c_str(), target.c_str(), TRUE) == 0) {
        // A copy cut short (a full disk) leaves no half program behind.
        DeleteFileW(target.c_str());
        return false;
    }
    return true;
}

std::int64_t seekFile(std::FILE* file, std::int64_t offset, int origin) {
    if (_fseeki64(file, offset, origin) != 0) {
        return -1;
    }
    return _ftelli64(file);
}

bool truncateFile(std::FILE* file, std::int64_t size) {
    return _chsize_s(_fileno(file), size) == 0;
}

} // namespace quenvo::platform
