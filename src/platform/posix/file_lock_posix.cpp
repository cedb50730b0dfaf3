/*
 * Takes an exclusive flock on a file, made with mode 0600 when missing, trying every 10 ms until
 * `wait` runs out. The lock lasts as long as the returned object: its destructor closes the
 * descriptor, which releases it. busy is set only on a timeout, telling it apart from a file that
 * cannot be opened or is not a regular file.
 */
#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace quenvo::platform {

namespace {

class PosixFileLock final : public FileLock {
  public:
    explicit PosixFileLock(int descriptor) : descriptor_(descriptor) {}
    ~PosixFileLock() override { close(descriptor_); }
    PosixFileLock(const PosixFileLock&) = delete;
    PosixFileLock& operator=(const PosixFileLock&) = delete;

  private:
    int descriptor_;
};

} // namespace

std::unique_ptr<FileLock> lockFile(const std::string& path, std::chrono::milliseconds wait,
                                   bool& busy) {
    busy = false;
    // Without blocking: a FIFO put in its place would otherwise hold the open for ever.
    const int descriptor =
        open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        return nullptr;
    }
    struct stat info {};
    // Only a regular file is locked: O_NOFOLLOW already refused a link, and a folder, FIFO or
    // device is turned away here.
    if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(descriptor);
        return nullptr;
    }
    const auto deadline = std::chrono::steady_clock::now() + wait;
    // With a wait of zero there is just one try: after the first refusal the deadline has already
    // been reached.
    while (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            busy = true;
            close(descriptor);
            return nullptr;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::make_unique<PosixFileLock>(descriptor);
}

} // namespace quenvo::platform
