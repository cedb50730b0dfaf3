/*
 * POSIX file helpers: new files made exclusively with mode 0600 and handed back as stdio streams
 * with their paths, renames that replace the target and then flush its folder to disk, a copy that
 * first clears whatever holds the destination, and 64-bit seeking and truncation through off_t.
 */
#include "platform/files.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace quenvo::platform {

namespace fs = std::filesystem;

std::optional<NewFile> createUniqueFile(const std::string& folder, const std::string& stem) {
    std::string pattern = folder;
    // A slash is added unless the folder is empty or already ends in one: folder "/tmp" and stem
    // "q" give "/tmp/qXXXXXX", whose six X's mkstemp replaces.
    if (!pattern.empty() && pattern.back() != '/') {
        pattern.push_back('/');
    }
    pattern += stem + "XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkstemp writes the chosen name back into the buffer, which is why it is a writable copy
    // ending in NUL.
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        return std::nullopt;
    }
    std::FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        close(fd);
        unlink(name.data());
        return std::nullopt;
    }
    return NewFile{file, std::string(name.data())};
}

std::optional<NewFile> createNewFile(const std::string& path) {
    // O_EXCL makes this fail when anything already has the name, a link included.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return std::nullopt;
    }
    std::FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        close(fd);
        unlink(path.c_str());
        return std::nullopt;
    }
    return NewFile{file, path};
}

void setExecutable(std::FILE* file, bool executable) {
    // The mode is set through the stream's descriptor; a failure is ignored.
    fchmod(fileno(file), executable ? 0755 : 0644);
}

bool replaceFile(const std::string& from, const std::string& to) {
    // rename() replaces whatever the name `to` stands for, a link included, and needs no
    // write permission on the old file.
    if (std::rename(from.c_str(), to.c_str()) != 0) {
        return false;
    }
    // The rename itself reaches the disk with its folder's entries. The file is in place
    // whatever this says: it only decides how soon a power cut cannot undo it.
    const std::filesystem::path folder = std::filesystem::path(to).parent_path();
    const int descriptor =
        open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        fsync(descriptor);
        close(descriptor);
    }
    return true;
}

bool flushToDisk(std::FILE* file) {
    return std::fflush(file) == 0 && fsync(fileno(file)) == 0;
}

bool ForceCopyFile(const std::string& source, const std::string& destination) {
    std::error_code error;
    const fs::path from(source);
    // is_regular_file follows links, so a link to a regular file is copied as the file it names.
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
    // symlink_status looks at the destination itself: a link there is removed without touching
    // what it points at, while a file gains owner read and write before its removal.
    const auto existing = fs::symlink_status(to, error);
    if (fs::exists(existing)) {
        if (!fs::is_symlink(existing)) {
            fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write,
                            fs::perm_options::add, error);
            if (error) {
                return false;
            }
        }
        // remove gives false when nothing was there, so a destination that vanished since the
        // check also counts as a failure.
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

std::int64_t seekFile(std::FILE* file, std::int64_t offset, int origin) {
    // Gives -1 on failure, otherwise the new position from the start of the file as ftello reports
    // it.
    if (fseeko(file, static_cast<off_t>(offset), origin) != 0) {
        return -1;
    }
    return static_cast<std::int64_t>(ftello(file));
}

bool truncateFile(std::FILE* file, std::int64_t size) {
    return ftruncate(fileno(file), static_cast<off_t>(size)) == 0;
}

} // namespace quenvo::platform
