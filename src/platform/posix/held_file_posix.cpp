#include "platform/held_file.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quenvo::platform {

struct HeldFile::State {
    int Descriptor = -1;
};

HeldFile::HeldFile() : state_(std::make_unique<State>()) {}

HeldFile::~HeldFile() {
    if (state_->Descriptor >= 0) {
        close(state_->Descriptor);
    }
}

std::unique_ptr<HeldFile> HeldFile::open(const std::string& path) {
    // A link in the file's place is not followed, and only a regular file is held: without
    // O_NONBLOCK a pipe planted under the name would keep the open waiting for ever.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        return nullptr;
    }
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) ||
        fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) != 0) {
        close(descriptor);
        return nullptr;
    }
    std::unique_ptr<HeldFile> held(new HeldFile());
    held->state_->Descriptor = descriptor;
    return held;
}

std::int64_t HeldFile::read(char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(state_->Descriptor, buffer, size);
        if (got >= 0 || errno != EINTR) {
            return got;
        }
    }
}

bool heldFileShutsOutWriters() {
    return false;
}

std::optional<std::string> createPrivateFolder(const std::string& parent, const std::string& stem) {
    std::string pattern = parent;
    if (!pattern.empty() && pattern.back() != '/') {
        pattern += '/';
    }
    pattern += stem + "XXXXXX";
    // mkdtemp makes the folder with mode 0700.
    if (mkdtemp(pattern.data()) == nullptr) {
        return std::nullopt;
    }
    return pattern;
}

} // namespace quenvo::platform
