// Whether a run may work on the Wine prefix: whose it is, and where its drive C and the
// store's folders below it lead.
#include "platform/desktop_folder.h"
#include "platform/error_number_text.h"
#include "platform/folders.h"
#include "platform/wine_prefix.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace quenvo::platform {

namespace fs = std::filesystem;

namespace {

// `path` with every link resolved; empty when some part of it does not exist.
std::string resolved(const std::string& path) {
    const std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr),
                                                           &std::free);
    return real ? std::string(real.get()) : std::string();
}

bool isInside(const std::string& root, const std::string& path) {
    if (path == root) {
        return true;
    }
    return path.starts_with(root.ends_with('/') ? root : root + "/");
}

std::string withoutFinalSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// What is wrong with `path`, a place in the prefix whose real path is `root`: nothing when it
// is missing (the run makes it, inside) or leads inside the prefix. `ownFolderAllowed` lets it
// lead to a folder of the running user's instead.
std::string leadsOutside(const std::string& root, const std::string& path, bool ownFolderAllowed) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) {
        return {};
    }
    const std::string target = resolved(path);
    if (target.empty()) {
        return "«" + path + "» lleva a un sitio que no existe, fuera de la carpeta de Wine «" +
               root + "»";
    }
    if (isInside(root, target)) {
        return {};
    }
    if (ownFolderAllowed && stat(target.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
        info.st_uid == geteuid()) {
        return {};
    }
    return "«" + path + "» lleva a «" + target + "», fuera de la carpeta de Wine «" + root + "»";
}

// The entries of the portable-programs folder: each program gets a folder of its own there.
std::string portableEntryLeadingOutside(const std::string& root, const std::string& folder) {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        if (std::string problem = leadsOutside(root, entry.path().string(), false);
            !problem.empty()) {
            return problem;
        }
    }
    return {};
}

} // namespace

std::string winePrefixProblem() {
    const std::string prefix = withoutFinalSlashes(winePrefix());
    struct stat info {};
    // The prefix itself may be a link: the user names the folder Wine works in.
    if (stat(prefix.c_str(), &info) != 0) {
        const int error = errno;
        if (error == ENOENT) {
            return {};
        }
        return "no se puede usar la carpeta de Wine «" + prefix + "»: " + errorNumberText(error);
    }
    if (!S_ISDIR(info.st_mode)) {
        return "la carpeta de Wine «" + prefix + "» no es una carpeta";
    }
    if (info.st_uid != geteuid()) {
        return "la carpeta de Wine «" + prefix + "» es de otro usuario (uid " +
               std::to_string(info.st_uid) +
               "); Quenvo solo trabaja en una carpeta de Wine del usuario que lo ejecuta (uid " +
               std::to_string(geteuid()) + ")";
    }
    const std::string root = resolved(prefix);
    if (root.empty()) {
        return "no se puede usar la carpeta de Wine «" + prefix + "»: " + errorNumberText(errno);
    }
    for (const char* drive : {"/drive_c", "/dosdevices/c:"}) {
        if (std::string problem = leadsOutside(root, prefix + drive, false); !problem.empty()) {
            return problem;
        }
    }
    // Drive C always maps to a folder of the prefix; the root folder would mean it did not.
    if (const std::string portables = withoutFinalSlashes(portableProgramsFolder());
        portables != "/") {
        if (std::string problem = leadsOutside(root, portables, false); !problem.empty()) {
            return problem;
        }
        if (std::string problem = portableEntryLeadingOutside(root, portables); !problem.empty()) {
            return problem;
        }
    }
    for (const std::string& desktop : {desktopFolder(), publicDesktopFolder()}) {
        const std::string folder = withoutFinalSlashes(desktop);
        // A desktop that the registry places outside the prefix ("Z:\...") is the user's
        // choice; one below drive C must not be steered out of it by a link.
        if (folder.empty() || (!isInside(root, folder) && !isInside(prefix, folder))) {
            continue;
        }
        if (std::string problem = leadsOutside(root, folder, true); !problem.empty()) {
            return problem;
        }
    }
    return {};
}

} // namespace quenvo::platform
