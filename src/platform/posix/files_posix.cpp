#include "platform/files.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quenvo::platform {

std::optional<NewFile> createUniqueFile(const std::string& folder, const std::string& stem) {
    std::string pattern = folder;
    if (!pattern.empty() && pattern.back() != '/') {
        pattern.push_back('/');
    }
    pattern += stem + "XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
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

void setExecutable(std::FILE* file, bool executable) {
    fchmod(fileno(file), executable ? 0755 : 0644);
}

bool replaceFile(const std::string& from, const std::string& to) {
    // rename() replaces whatever the name `to` stands for, a link included, and needs no
    // write permission on the old file.
    return std::rename(from.c_str(), to.c_str()) == 0;
}

} // namespace quenvo::platform
