#include "platform/folders.h"
#include "platform/formats/ascii_text.h"
#include "platform/sha256.h"
#include "platform/wine_prefix.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace quenvo::platform {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDownloadFolderName = "filesdw_007";

std::string withSeparator(std::string path) {
    if (path.empty() || path.back() != '/') {
        path.push_back('/');
    }
    return path;
}

// A folder is ours when it is a real folder (not a link), owned by us and closed to
// everyone else's writes.
bool isPrivateFolderOfOurs(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) {
        return false;
    }
    return S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
           (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// 16 hex digits from the kernel's random source, so that nobody can guess a run's folder.
std::string randomHex() {
    unsigned char bytes[8] = {};
    std::size_t filled = 0;
    while (filled < sizeof bytes) {
        const ssize_t got = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (got < 0 && errno != EINTR) {
            return {};
        }
        filled += got > 0 ? static_cast<std::size_t>(got) : 0;
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const unsigned char byte : bytes) {
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 0xf]);
    }
    return text;
}

// The folder that holds the runs' folders: "filesdw_007" when it is ours and private, else a
// fresh private folder beside it; empty when none can be made.
std::string downloadParent(const std::string& temporary) {
    std::string path = withSeparator(temporary) + kDownloadFolderName;
    if (mkdir(path.c_str(), 0700) == 0 || isPrivateFolderOfOurs(path)) {
        return path;
    }
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) {
        return {};
    }
    // Someone else's name: a fresh folder beside it, whose removal cannot reach anything else.
    std::string pattern = path + ".XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    return mkdtemp(buffer.data()) != nullptr ? std::string(buffer.data()) : std::string();
}

std::string homeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return home;
    }
    // A service started without HOME still has an entry in the user database.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr) {
        return found->pw_dir;
    }
    return {};
}

// An XDG base folder: the variable's value when it is an absolute path, else its default
// under the home folder. Relative values are ignored as the XDG rules ask, since they
// would move with the current folder.
std::string xdgFolder(const char* variable, const char* underHome) {
    if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/') {
        return value;
    }
    const std::string home = homeFolder();
    return home.empty() ? std::string() : withSeparator(home) + underHome;
}

// Makes `path` and every missing folder above it, new ones private; folders that exist
// keep their modes.
void makePrivateFolders(const std::string& path) {
    std::string partial;
    std::size_t start = 0;
    while (start < path.size()) {
        const std::size_t slash = path.find('/', start + 1);
        partial = path.substr(0, slash);
        if (!partial.empty() && partial != "/" && mkdir(partial.c_str(), 0700) != 0 &&
            errno != EEXIST) {
            return;
        }
        if (slash == std::string::npos) {
            return;
        }
        start = slash;
    }
}

// The key of the managed prefix: the same prefix written with a final slash, "." or ".."
// parts, or relative to the current folder keeps one data folder.
std::string prefixKey() {
    std::error_code error;
    fs::path prefix = fs::absolute(fs::path(winePrefix()), error).lexically_normal();
    std::string text = prefix.string();
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    Sha256 hash;
    hash.update(text.data(), text.size());
    return hash.finishHex().substr(0, 16);
}

std::string makeStoreFolder(const std::string& base, const std::string& relative) {
    if (base.empty()) {
        return {};
    }
    const std::string folder = withSeparator(base) + relative;
    makePrivateFolders(folder);
    return withSeparator(folder);
}

} // namespace

char pathSeparator() {
    return '/';
}

std::string programFolder() {
    std::error_code error;
    const fs::path exe = fs::read_symlink("/proc/self/exe", error);
    if (error) {
        return withSeparator(fs::current_path(error).string());
    }
    return withSeparator(exe.parent_path().string());
}

std::string temporaryFolder() {
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        std::string_view text(*entry);
        const auto equals = text.find('=');
        if (equals != std::string_view::npos &&
            formats::equalsIgnoringAsciiCase(text.substr(0, equals), "temp")) {
            return std::string(text.substr(equals + 1));
        }
    }
    if (const char* tmpdir = std::getenv("TMPDIR"); tmpdir != nullptr && *tmpdir != '\0') {
        return tmpdir;
    }
    return "/tmp";
}

PreparedFolder prepareDownloadFolder(const std::string& temporary) {
    const std::string parent = downloadParent(temporary);
    if (!parent.empty()) {
        for (int attempt = 0; attempt < 16; ++attempt) {
            const std::string hex = randomHex();
            if (hex.empty()) {
                break;
            }
            const std::string folder = withSeparator(parent) + hex;
            if (mkdir(folder.c_str(), 0700) == 0) {
                return {withSeparator(folder), {}};
            }
            if (errno != EEXIST) {
                break;
            }
        }
    }
    return {{},
            "No se pudo crear la carpeta de descargas en «" + withSeparator(temporary) +
                kDownloadFolderName + "»; no se descarga nada."};
}

void removeDownloadFolder(const std::string& runFolder) {
    std::string folder = runFolder;
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    deleteFolderTree(folder);
    // The shared parent goes once the last run's folder has gone; rmdir neither follows a
    // link nor removes a folder that still holds another run's.
    const std::size_t slash = folder.find_last_of('/');
    if (slash != std::string::npos && slash > 0) {
        const std::string parent = folder.substr(0, slash);
        if (isPrivateFolderOfOurs(parent)) {
            rmdir(parent.c_str());
        }
    }
}

std::string portableProgramsFolder() {
    return withSeparator(hostPathForWindowsPath("c:\\quenvo_portables\\"));
}

PreparedFolder preparePortableProgramsFolder() {
    const std::string folder = portableProgramsFolder();
    if (!createFolder(folder)) {
        return {{}, "No se pudo crear la carpeta de programas portables «" + folder + "»."};
    }
    return {folder, {}};
}

PreparedFolder prepareStoreDataFolder() {
    return {makeStoreFolder(xdgFolder("XDG_DATA_HOME", ".local/share"), "quenvo/" + prefixKey()),
            {}};
}

std::string storeDataFolder() {
    return prepareStoreDataFolder().path;
}

std::string runLogFolder() {
    return makeStoreFolder(xdgFolder("XDG_STATE_HOME", ".local/state"), "quenvo/logs");
}

std::string reportFolder() {
    return prepareReportFolder({}).path;
}

PreparedFolder prepareReportFolder(const std::string& requested) {
    std::string folder = requested;
    if (folder.empty()) {
        const std::string base = xdgFolder("XDG_STATE_HOME", ".local/state");
        if (base.empty()) {
            return {{}, "no hay una carpeta personal donde guardar los informes"};
        }
        folder = withSeparator(base) + "quenvo/reports";
    }
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    makePrivateFolders(folder);
    if (!isPrivateFolderOfOurs(folder)) {
        return {{},
                "la carpeta de informes «" + folder +
                    "» no se usa: no existe, es un enlace, es de otro usuario u otros pueden "
                    "escribir en ella"};
    }
    return {withSeparator(folder), {}};
}

UnitFolder systemdUnitFolder() {
    if (geteuid() == 0) {
        return {"/etc/systemd/system/", true};
    }
    const std::string base = xdgFolder("XDG_CONFIG_HOME", ".config");
    return {base.empty() ? std::string() : withSeparator(base) + "systemd/user/", false};
}

bool createFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0755) == 0) {
        return true;
    }
    std::string name = path;
    while (name.size() > 1 && name.back() == '/') {
        name.pop_back();
    }
    struct stat info {};
    if (lstat(name.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        // A link in the folder's place goes, not what it points at.
        return unlink(name.c_str()) == 0 && mkdir(name.c_str(), 0755) == 0;
    }
    return folderExists(path);
}

bool folderExists(const std::string& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

void deleteFolderTree(const std::string& path) {
    std::string folder = path;
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    std::error_code error;
    // A link in the folder's place is removed, never followed.
    if (fs::is_symlink(folder, error)) {
        fs::remove(folder, error);
        return;
    }
    if (!fs::is_directory(folder, error)) {
        return;
    }
    // Files first, then sub-folders; the directory iterator does not follow links.
    std::vector<fs::path> folders;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (entry.is_directory(error) && !entry.is_symlink(error)) {
            folders.push_back(entry.path());
        } else if (!fs::remove(entry.path(), error)) {
            return;
        }
    }
    for (const auto& sub : folders) {
        deleteFolderTree(sub.string());
    }
    fs::remove(folder, error);
}

} // namespace quenvo::platform
