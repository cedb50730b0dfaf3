#include "platform/folders.h"
#include "platform/win32/wide_text.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>
#include <vector>

namespace quenvo::platform {

namespace {

constexpr const char* kDownloadFolderName = "filesdw_007";

std::string withSeparator(std::string path) {
    if (path.empty() || (path.back() != '\\' && path.back() != '/')) {
        path.push_back('\\');
    }
    return path;
}

std::wstring withoutFinalSeparators(std::wstring path) {
    // "C:\" keeps its separator: without it the path would mean the drive's current folder.
    while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) {
        path.pop_back();
    }
    return path;
}

DWORD attributesOf(const std::wstring& path) {
    return GetFileAttributesW(path.c_str());
}

bool isPlainFolder(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

std::string& programFolderOverride() {
    static std::string path;
    return path;
}

// Removes one entry that is not a folder to descend into: a file (read-only ones too), or
// a link or junction, which goes without its target being touched.
bool removeEntry(const std::wstring& path, DWORD attributes) {
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        SetFileAttributesW(path.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return RemoveDirectoryW(path.c_str()) != 0;
    }
    return DeleteFileW(path.c_str()) != 0;
}

bool deleteTree(const std::wstring& folder) {
    std::vector<std::wstring> folders;
    WIN32_FIND_DATAW entry{};
    const HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        bool removed = true;
        do {
            const std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..") {
                continue;
            }
            const std::wstring path = folder + L"\\" + name;
            if (isPlainFolder(entry.dwFileAttributes)) {
                folders.push_back(path);
            } else {
                removed = removeEntry(path, entry.dwFileAttributes);
            }
        } while (removed && FindNextFileW(find, &entry));
        FindClose(find);
        if (!removed) {
            return false;
        }
    }
    for (const std::wstring& sub : folders) {
        if (!deleteTree(sub)) {
            return false;
        }
    }
    return RemoveDirectoryW(folder.c_str()) != 0;
}

// The machine's ProgramData folder: the shell's known folder, else the variable that
// Windows sets to it; empty when neither names one.
std::wstring programDataFolder() {
    PWSTR known = nullptr;
    std::wstring path;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_ProgramData, 0, nullptr, &known))) {
        path = known;
    }
    CoTaskMemFree(known);
    if (path.empty()) {
        const DWORD needed = GetEnvironmentVariableW(L"ProgramData", nullptr, 0);
        if (needed > 0) {
            path.resize(needed);
            const DWORD length = GetEnvironmentVariableW(L"ProgramData", path.data(), needed);
            path.resize(length < needed ? length : 0);
        }
    }
    return path;
}

// Makes `folder` under `base` (which exists), one level after another; the folders take
// the permissions they inherit from ProgramData.
std::string makeFolderUnder(const std::wstring& base, const std::wstring& relative) {
    if (base.empty()) {
        return {};
    }
    std::wstring folder = withoutFinalSeparators(base);
    std::size_t start = 0;
    while (start < relative.size()) {
        std::size_t end = relative.find(L'\\', start);
        if (end == std::wstring::npos) {
            end = relative.size();
        }
        if (folder.back() != L'\\') {
            folder += L'\\';
        }
        folder += relative.substr(start, end - start);
        CreateDirectoryW(folder.c_str(), nullptr);
        start = end + 1;
    }
    return withSeparator(win32::narrow(folder));
}

} // namespace

char pathSeparator() {
    return '\\';
}

void setProgramFolderForTesting(const std::string& path) {
    programFolderOverride() = path;
}

std::string programFolder() {
    if (!programFolderOverride().empty()) {
        return withSeparator(programFolderOverride());
    }
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return {};
        }
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    return win32::narrow(path.substr(0, path.find_last_of(L'\\') + 1));
}

std::string temporaryFolder() {
    // Environment names are compared without letter case on Windows.
    const DWORD needed = GetEnvironmentVariableW(L"temp", nullptr, 0);
    if (needed == 0) {
        return {};
    }
    std::wstring value(needed, L'\0');
    const DWORD length = GetEnvironmentVariableW(L"temp", value.data(), needed);
    value.resize(length < needed ? length : 0);
    return win32::narrow(value);
}

std::string prepareDownloadFolder(const std::string& temporary) {
    const std::string path = withSeparator(temporary) + kDownloadFolderName;
    const std::wstring wide = win32::widen(path);
    if (CreateDirectoryW(wide.c_str(), nullptr) || isPlainFolder(attributesOf(wide))) {
        return withSeparator(path);
    }
    if (attributesOf(wide) == INVALID_FILE_ATTRIBUTES) {
        // The parent is missing or closed to us: downloads into it fail later, visibly.
        return withSeparator(path);
    }
    // A file or a junction holds the name: take a fresh folder beside it, whose deletion
    // at the end cannot reach anything else.
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        const std::string other = path + "." + std::to_string(GetCurrentProcessId()) + "." +
                                  std::to_string(GetTickCount64() + attempt);
        if (CreateDirectoryW(win32::widen(other).c_str(), nullptr)) {
            return withSeparator(other);
        }
    }
    return withSeparator(path);
}

std::string portableProgramsFolder() {
    return "c:\\quenvo_portables\\";
}

std::string storeDataFolder() {
    return makeFolderUnder(programDataFolder(), L"Quenvo");
}

std::string runLogFolder() {
    return makeFolderUnder(programDataFolder(), L"Quenvo\\logs");
}

bool createFolder(const std::string& path) {
    return CreateDirectoryW(win32::widen(path).c_str(), nullptr) != 0 || folderExists(path);
}

bool folderExists(const std::string& path) {
    const DWORD attributes = attributesOf(win32::widen(path));
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void deleteFolderTree(const std::string& path) {
    const std::wstring folder = withoutFinalSeparators(win32::widen(path));
    const DWORD attributes = attributesOf(folder);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return;
    }
    // A junction or link in the folder's place is removed, never followed.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        RemoveDirectoryW(folder.c_str());
        return;
    }
    deleteTree(folder);
}

} // namespace quenvo::platform
