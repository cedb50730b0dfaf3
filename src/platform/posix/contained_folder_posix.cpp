/*
 * Works inside one folder through an open descriptor, so that each name it opens, makes, renames
 * or removes is looked up relative to that descriptor rather than through a path that could be
 * swapped meanwhile. openRoot opens the starting folder; enter opens or makes a sub-folder without
 * following links and gives a new ContainedFolder for it; createUniqueFile, replace and remove act
 * on names directly inside the folder. The kept path serves only to report full names back to
 * callers.
 */
#include "platform/contained_folder.h"

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace quenvo::platform {

struct ContainedFolder::State {
    // -1 while no folder is open; the destructor closes only a real descriptor.
    int Descriptor = -1;
    std::string Path;
};

ContainedFolder::ContainedFolder() : state_(std::make_unique<State>()) {}

ContainedFolder::~ContainedFolder() {
    if (state_->Descriptor >= 0) {
        close(state_->Descriptor);
    }
}

std::unique_ptr<ContainedFolder> ContainedFolder::openRoot(const std::string& root) {
    const int descriptor = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        return nullptr;
    }
    std::unique_ptr<ContainedFolder> folder(new ContainedFolder());
    folder->state_->Descriptor = descriptor;
    folder->state_->Path = root;
    // Trailing slashes go except for a lone "/", so "/tmp//" becomes "/tmp" and joined names get a
    // single separator.
    while (folder->state_->Path.size() > 1 && folder->state_->Path.back() == '/') {
        folder->state_->Path.pop_back();
    }
    return folder;
}

std::unique_ptr<ContainedFolder> ContainedFolder::enter(const std::string& name) {
    const int parent = state_->Descriptor;
    // A few rounds: someone may be making and removing links of that name meanwhile.
    for (int attempt = 0; attempt < 4; ++attempt) {
        // O_NOFOLLOW fails on a link in the name's place, and O_DIRECTORY fails on anything that
        // is not a folder; both cases are handled below.
        const int descriptor =
            openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (descriptor >= 0) {
            std::unique_ptr<ContainedFolder> folder(new ContainedFolder());
            folder->state_->Descriptor = descriptor;
            folder->state_->Path = state_->Path + "/" + name;
            return folder;
        }
        if (errno == ENOENT) {
            // Missing: the folder is made and the loop goes round to open it; EEXIST means it
            // appeared meanwhile, and the next open checks what it is.
            if (mkdirat(parent, name.c_str(), 0777) != 0 && errno != EEXIST) {
                return nullptr;
            }
            continue;
        }
        if (errno != ELOOP && errno != ENOTDIR) {
            return nullptr;
        }
        // Something other than a folder holds the name: only a link is removed and the name tried
        // again, while a file or other entry makes the call fail.
        struct stat status {};
        if (fstatat(parent, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            // The entry vanished since the open failed, so the next round tries again.
            continue;
        }
        if (!S_ISLNK(status.st_mode)) {
            return nullptr;
        }
        // unlinkat removes the link itself, whatever it points to.
        if (unlinkat(parent, name.c_str(), 0) != 0 && errno != ENOENT) {
            return nullptr;
        }
    }
    // Four rounds passed without an open folder: the name keeps changing under us, so nothing is
    // returned.
    return nullptr;
}

std::optional<NewFile> ContainedFolder::createUniqueFile(const std::string& stem) {
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::random_device random;
    // Up to 100 tries, each with 8 characters drawn from the 36 digits and letters, every one a
    // random_device number modulo 36.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = stem;
        for (int i = 0; i < 8; ++i) {
            name.push_back(kDigits[random() % 36]);
        }
        // O_EXCL fails on any existing name, a link included, so nothing planted is opened.
        const int descriptor = openat(state_->Descriptor, name.c_str(),
                                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (descriptor < 0) {
            if (errno == EEXIST) {
                continue;
            }
            return std::nullopt;
        }
        // If the descriptor cannot become a stream, it is closed and the empty file unlinked, so
        // nothing is left behind.
        std::FILE* file = fdopen(descriptor, "wb");
        if (file == nullptr) {
            close(descriptor);
            unlinkat(state_->Descriptor, name.c_str(), 0);
            return std::nullopt;
        }
        // The caller closes the stream with fclose, which also closes the descriptor.
        return NewFile{file, state_->Path + "/" + name};
    }
    return std::nullopt;
}

bool ContainedFolder::replace(const std::string& from, const std::string& to) {
    // renameat replaces whatever the name `to` stands for, a link included, and needs no
    // write permission on the old file; it refuses to put a file over a folder.
    return renameat(state_->Descriptor, from.c_str(), state_->Descriptor, to.c_str()) == 0;
}

void ContainedFolder::remove(const std::string& name) {
    // A failure, including a name that is already gone, is ignored.
    unlinkat(state_->Descriptor, name.c_str(), 0);
}

const std::string& ContainedFolder::path() const {
    return state_->Path;
}

} // namespace quenvo::platform
