#include "platform/folders.h"
#include "platform/formats/folder_acl.h"
#include "platform/win32/folder_security.h"
#include "platform/win32/no_follow.h"
#include "platform/win32/wide_text.h"

#include <windows.h>

#include <bcrypt.h>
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

// 16 hex digits from the system's random source, so that nobody can guess a run's folder.
std::wstring randomHex() {
    unsigned char bytes[8] = {};
    if (!BCRYPT_SUCCESS(
            BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
        return {};
    }
    static constexpr wchar_t kDigits[] = L"0123456789abcdef";
    std::wstring text;
    for (const unsigned char byte : bytes) {
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 0xf]);
    }
    return text;
}

// The names in an opened folder, read through its handle, so that what is listed is the
// folder that was opened and checked; "." and ".." left out.
bool namesIn(HANDLE folder, const std::wstring& path, std::vector<std::wstring>& names) {
    std::vector<unsigned char> buffer(64 * 1024);
    FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
    for (;;) {
        if (!GetFileInformationByHandleEx(folder, kind, buffer.data(),
                                          static_cast<DWORD>(buffer.size()))) {
            const DWORD error = GetLastError();
            if (error == ERROR_NO_MORE_FILES) {
                return true;
            }
            if (error != ERROR_INVALID_PARAMETER && error != ERROR_NOT_SUPPORTED &&
                error != ERROR_CALL_NOT_IMPLEMENTED) {
                return false;
            }
            // A system that cannot list through a handle: by name, as each entry is opened
            // and checked on its own handle below anyway.
            names.clear();
            WIN32_FIND_DATAW entry{};
            const HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &entry);
            if (find == INVALID_HANDLE_VALUE) {
                return GetLastError() == ERROR_FILE_NOT_FOUND;
            }
            do {
                const std::wstring name = entry.cFileName;
                if (name != L"." && name != L"..") {
                    names.push_back(name);
                }
            } while (FindNextFileW(find, &entry));
            FindClose(find);
            return true;
        }
        kind = FileIdBothDirectoryInfo;
        std::size_t offset = 0;
        for (;;) {
            const auto* entry =
                reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer.data() + offset);
            const std::wstring name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
            if (name != L"." && name != L"..") {
                names.push_back(name);
            }
            if (entry->NextEntryOffset == 0) {
                break;
            }
            offset += entry->NextEntryOffset;
        }
    }
}

// Removes `path` and, when it is a real folder, everything in it. Each entry is opened
// without following a reparse point, judged by the attributes of that handle, and deleted
// through it: a junction or link goes as a link, and what it points at is never entered.
bool deleteTree(const std::wstring& path) {
    DWORD attributes = INVALID_FILE_ATTRIBUTES;
    win32::OwnedHandle handle = win32::openEntry(
        path,
        DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | FILE_LIST_DIRECTORY | SYNCHRONIZE,
        attributes);
    if (!handle.valid()) {
        return false;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        std::vector<std::wstring> names;
        if (!namesIn(handle.get(), path, names)) {
            return false;
        }
        for (const std::wstring& name : names) {
            if (!deleteTree(path + L"\\" + name)) {
                return false;
            }
        }
    }
    return win32::deleteOnClose(handle.get(), attributes);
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

// "%ProgramData%\\Quenvo", made or checked; an error when it cannot be used.
PreparedFolder storeFolder() {
    const std::wstring base = withoutFinalSeparators(programDataFolder());
    if (base.empty()) {
        return {};
    }
    return win32::prepareProtectedFolder(base + (base.back() == L'\\' ? L"" : L"\\") + L"Quenvo",
                                         formats::FolderKind::Private, win32::runIsElevated());
}

} // namespace

char pathSeparator() {
    return '\\';
}

std::string programFolder() {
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

PreparedFolder prepareDownloadFolder(const std::string& temporary) {
    // SYSTEM's temporary folder is the system's, shared with services of every kind: its
    // runs download below the store's own folder instead.
    std::wstring parent;
    if (win32::runningUserSid() == formats::kSystemSid) {
        const PreparedFolder store = storeFolder();
        if (!store.usable()) {
            return {{},
                    store.error.empty()
                        ? "No se encontró la carpeta ProgramData del equipo; no se descarga nada."
                        : store.error};
        }
        parent = win32::widen(store.path) + win32::widen(kDownloadFolderName);
    } else {
        parent = win32::widen(withSeparator(temporary) + kDownloadFolderName);
    }
    const PreparedFolder shared =
        win32::prepareProtectedFolder(parent, formats::FolderKind::Private, win32::runIsElevated());
    if (!shared.usable()) {
        // A temporary folder that is not there: the reason names the download folder, as on
        // other systems.
        if (!folderExists(win32::narrow(parent.substr(0, parent.find_last_of(L'\\'))))) {
            return {{},
                    "No se pudo crear la carpeta de descargas en «" + win32::narrow(parent) +
                        "»; no se descarga nada."};
        }
        return shared;
    }
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::wstring hex = randomHex();
        if (hex.empty()) {
            break;
        }
        const std::wstring folder = parent + L"\\" + hex;
        const DWORD made = win32::makeProtectedFolder(folder, formats::FolderKind::Private);
        if (made == ERROR_SUCCESS) {
            return {withSeparator(win32::narrow(folder)), {}};
        }
        if (made != ERROR_ALREADY_EXISTS) {
            break;
        }
    }
    return {{},
            "No se pudo crear la carpeta de descargas en «" + shared.path +
                "»; no se descarga nada."};
}

void removeDownloadFolder(const std::string& runFolder) {
    const std::wstring folder = withoutFinalSeparators(win32::widen(runFolder));
    deleteFolderTree(win32::narrow(folder));
    // The shared parent goes once the last run's folder has gone; a folder that still holds
    // another run's is not removed, and a link is never followed.
    const std::size_t slash = folder.find_last_of(L'\\');
    if (slash != std::wstring::npos && slash > 0) {
        const std::wstring parent = folder.substr(0, slash);
        if (isPlainFolder(attributesOf(parent)) && parent.size() >= 11 &&
            _wcsicmp(parent.c_str() + parent.size() - 11, L"filesdw_007") == 0) {
            RemoveDirectoryW(parent.c_str());
        }
    }
}

std::string portableProgramsFolder() {
    return "c:\\quenvo_portables\\";
}

PreparedFolder preparePortableProgramsFolder() {
    return win32::prepareProtectedFolder(L"c:\\quenvo_portables", formats::FolderKind::Portables,
                                         win32::runIsElevated());
}

PreparedFolder prepareStoreDataFolder() {
    return storeFolder();
}

std::string storeDataFolder() {
    return storeFolder().path;
}

std::string runLogFolder() {
    const PreparedFolder store = storeFolder();
    if (!store.usable()) {
        return {};
    }
    return win32::prepareProtectedFolder(win32::widen(store.path) + L"logs",
                                         formats::FolderKind::Private, win32::runIsElevated())
        .path;
}

std::string reportFolder() {
    return prepareReportFolder({}).path;
}

PreparedFolder prepareReportFolder(const std::string& requested) {
    const PreparedFolder store = storeFolder();
    const std::wstring ownFolder =
        store.usable() ? win32::widen(store.path) + L"reports" : std::wstring();
    std::wstring folder = ownFolder;
    if (!requested.empty()) {
        const std::wstring written = win32::widen(requested);
        const DWORD needed = ExpandEnvironmentStringsW(written.c_str(), nullptr, 0);
        std::wstring expanded(needed, L'\0');
        const DWORD length =
            needed == 0 ? 0 : ExpandEnvironmentStringsW(written.c_str(), expanded.data(), needed);
        expanded.resize(length > 0 && length <= needed ? length - 1 : 0);
        folder = withoutFinalSeparators(expanded.empty() ? written : expanded);
    }
    if (folder.empty()) {
        return store.usable() ? PreparedFolder{{}, "no hay una carpeta donde guardar los informes"}
                              : store;
    }
    const bool own =
        !ownFolder.empty() &&
        CompareStringOrdinal(folder.c_str(), -1, ownFolder.c_str(), -1, TRUE) == CSTR_EQUAL;
    // Another folder is the caller's choice: used when it is safe, never taken over.
    return win32::prepareProtectedFolder(folder, formats::FolderKind::Private,
                                         own && win32::runIsElevated());
}

UnitFolder systemdUnitFolder() {
    return {};
}

bool createFolder(const std::string& path) {
    const std::wstring folder = withoutFinalSeparators(win32::widen(path));
    if (CreateDirectoryW(folder.c_str(), nullptr) != 0) {
        return true;
    }
    const DWORD attributes = attributesOf(folder);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        // A junction or link in the folder's place goes, not what it points at.
        return win32::removeWithoutFollowing(folder) &&
               CreateDirectoryW(folder.c_str(), nullptr) != 0;
    }
    return isPlainFolder(attributes);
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
    deleteTree(folder);
}

} // namespace quenvo::platform
