#include "core/install/file_copy.h"

#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace quenvo::install {

namespace fs = std::filesystem;

#ifdef _WIN32
namespace {

// Windows refuses paths beyond MAX_PATH unless they carry the long-path prefix, which in
// turn wants a full path with backslashes only.
std::wstring LongPath(const fs::path& full) {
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

fs::path FullPath(const std::string& path, std::error_code& error) {
    return fs::absolute(fs::path(std::u8string(path.begin(), path.end())), error)
        .lexically_normal();
}

bool IsFolder(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Creates a folder and its missing parents, through the long-path form.
bool CreateFolders(const fs::path& folder) {
    const std::wstring path = LongPath(folder);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        return IsFolder(attributes);
    }
    if (folder.has_relative_path() && !CreateFolders(folder.parent_path())) {
        return false;
    }
    return CreateDirectoryW(path.c_str(), nullptr) != 0 ||
           IsFolder(GetFileAttributesW(path.c_str()));
}

} // namespace

bool ForceCopyFile(const std::string& source, const std::string& destination) {
    std::error_code error;
    const fs::path from = FullPath(source, error);
    const fs::path to = error ? fs::path() : FullPath(destination, error);
    if (error) {
        return false;
    }
    const DWORD sourceAttributes = GetFileAttributesW(LongPath(from).c_str());
    if (sourceAttributes == INVALID_FILE_ATTRIBUTES ||
        (sourceAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return false;
    }
    if (to.has_relative_path() && !CreateFolders(to.parent_path())) {
        return false;
    }
    const std::wstring target = LongPath(to);
    const DWORD targetAttributes = GetFileAttributesW(target.c_str());
    if (targetAttributes != INVALID_FILE_ATTRIBUTES) {
        // Read-only, hidden or system: cleared so that the old copy can go.
        if (!SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL) ||
            !DeleteFileW(target.c_str())) {
            return false;
        }
    }
    if (CopyFileW(LongPath(from).c_str(), target.c_str(), TRUE) == 0) {
        // A copy cut short (a full disk) leaves no half program behind.
        DeleteFileW(target.c_str());
        return false;
    }
    return true;
}
#else
bool ForceCopyFile(const std::string& source, const std::string& destination) {
    std::error_code error;
    const fs::path from(source);
    if (!fs::is_regular_file(from, error)) {
        return false;
    }
    const fs::path to(destination);
    if (to.has_parent_path()) {
        fs::create_directories(to.parent_path(), error);
        if (error) {
            return false;
        }
    }
    const auto existing = fs::symlink_status(to, error);
    if (fs::exists(existing)) {
        if (!fs::is_symlink(existing)) {
            fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write,
                            fs::perm_options::add, error);
            if (error) {
                return false;
            }
        }
        if (!fs::remove(to, error) || error) {
            return false;
        }
    }
    if (!fs::copy_file(from, to, error) || error) {
        // A copy cut short (a full disk) leaves no half program behind.
        std::error_code ignored;
        fs::remove(to, ignored);
        return false;
    }
    return true;
}
#endif

} // namespace quenvo::install
