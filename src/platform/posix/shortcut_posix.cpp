/*
 * Saves a shell link on a POSIX host: the paths are turned into their Wine Windows form and the
 * link bytes are built. The bytes are written to a temporary file in the link's folder, which is
 * then renamed over the destination.
 */
#include "platform/formats/shell_link.h"
#include "platform/shortcut.h"
#include "platform/wine_prefix.h"

#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace quenvo::platform {

namespace fs = std::filesystem;

namespace {

// A relative path is made absolute and normalised first; if that fails the path is converted as
// given, and an empty path stays empty instead of becoming a drive root.
std::string windowsForm(const std::string& hostPath) {
    if (hostPath.empty()) {
        return {};
    }
    std::error_code error;
    const fs::path absolute = fs::absolute(hostPath, error);
    return windowsPathForHostPath(error ? hostPath : absolute.lexically_normal().string());
}

} // namespace

bool saveShortcut(const std::string& linkPath, const std::string& target,
                  const std::string& arguments, const std::string& workingFolder) {
    const auto bytes =
        formats::buildShellLink({windowsForm(target), arguments, windowsForm(workingFolder)});
    if (!bytes) {
        return false;
    }
    // Written beside the link and renamed over it, so that an older link is replaced
    // whole or not at all.
    const fs::path link(linkPath);
    std::string pattern = (link.parent_path() / ".quenvo-lnk-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        return false;
    }
    bool written = true;
    std::size_t done = 0;
    // write may take fewer bytes than asked, so the loop resumes at the offset; a zero or negative
    // return stops it as a failure.
    while (written && done < bytes->size()) {
        const ssize_t wrote = write(fd, bytes->data() + done, bytes->size() - done);
        written = wrote > 0;
        done += written ? static_cast<std::size_t>(wrote) : 0;
    }
    // mkstemp creates the file with mode 0600, so it is widened before it replaces the link.
    fchmod(fd, 0644);
    written = close(fd) == 0 && written;
    std::error_code error;
    if (written) {
        fs::rename(name.data(), link, error);
    }
    if (!written || error) {
        fs::remove(name.data(), error);
        return false;
    }
    return true;
}

} // namespace quenvo::platform
