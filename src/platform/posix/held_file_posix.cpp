#include "platform/held_file.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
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
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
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
