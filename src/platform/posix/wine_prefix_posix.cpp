/*
 * Maps between Windows paths and host paths in a Wine prefix, which is WINEPREFIX when that is set
 * and non-empty, else $HOME/.wine. Drive letters resolve through dosdevices, with drive_c as the
 * fallback for C:, and host paths outside drive_c become Z:.
 */
#include "platform/wine_prefix.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace quenvo::platform {

namespace fs = std::filesystem;

std::string winePrefix() {
    if (const char* prefix = std::getenv("WINEPREFIX"); prefix != nullptr && *prefix != '\0') {
        return prefix;
    }
    const char* home = std::getenv("HOME");
    // With HOME unset the result is "/.wine".
    return std::string(home != nullptr ? home : "") + "/.wine";
}

std::string hostPathForWindowsPath(const std::string& windowsPath) {
    if (windowsPath.size() < 2 || windowsPath[1] != ':' ||
        std::isalpha(static_cast<unsigned char>(windowsPath[0])) == 0) {
        return {};
    }
    const char drive = static_cast<char>(std::tolower(static_cast<unsigned char>(windowsPath[0])));
    const std::string prefix = winePrefix();
    std::error_code error;
    std::string root;
    const fs::path device = fs::path(prefix) / "dosdevices" / std::string{drive, ':'};
    if (fs::exists(device, error)) {
        root = fs::weakly_canonical(device, error).string();
    } else if (drive == 'c') {
        root = prefix + "/drive_c";
    } else {
        return {};
    }
    // Backslashes become slashes and a leading slash is ensured, so "C:foo\bar" and "C:\foo\bar"
    // both give root plus "/foo/bar".
    std::string rest = windowsPath.substr(2);
    for (char& c : rest) {
        if (c == '\\') {
            c = '/';
        }
    }
    if (!rest.empty() && rest.front() != '/') {
        rest.insert(rest.begin(), '/');
    }
    while (!root.empty() && root.back() == '/') {
        root.pop_back();
    }
    return root + rest;
}

std::string windowsPathForHostPath(const std::string& hostPath) {
    const std::string driveC = winePrefix() + "/drive_c";
    std::string result;
    // The check against the folder plus "/" keeps a sibling such as drive_c2 from counting as
    // drive C.
    if (hostPath == driveC || hostPath.starts_with(driveC + "/")) {
        result = "C:" + hostPath.substr(driveC.size());
    } else {
        result = "Z:" + hostPath;
    }
    for (char& c : result) {
        if (c == '/') {
            c = '\\';
        }
    }
    // A bare drive, such as "C:" from drive_c itself or "Z:" from an empty path, gets a final
    // backslash.
    if (result.size() == 2) {
        result.push_back('\\');
    }
    return result;
}

} // namespace quenvo::platform
