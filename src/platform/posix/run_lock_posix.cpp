#include "platform/error_number_text.h"
#include "platform/run_lock.h"
#include "platform/wine_prefix.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quenvo::platform {

struct RunLock::State {
    int Descriptor = -1;
};

RunLock::RunLock(std::unique_ptr<State> state) : state_(std::move(state)) {}

RunLock::~RunLock() {
    // Closing the file's last descriptor gives its flock up.
    if (state_ && state_->Descriptor >= 0) {
        close(state_->Descriptor);
    }
}

namespace {

std::string lockError(const std::string& what, int error) {
    return what + " «" + runLockName() + "»: " + errorNumberText(error);
}

RunLockAttempt takeRunLock(bool wait) {
    RunLockAttempt attempt;
    if (std::string problem = winePrefixProblem(); !problem.empty()) {
        attempt.error = std::move(problem);
        return attempt;
    }
    const std::string prefix = winePrefix();
    // A prefix that Wine has not made yet still stands for the machine the runs install into.
    if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
        attempt.error = lockError("no se pudo crear la carpeta de Wine del bloqueo", errno);
        return attempt;
    }
    // Read-only is enough for flock, so a lock file that root made serves the prefix's owner
    // too. A link planted in the prefix is not followed, and a FIFO or a device in the file's
    // place does not hold the open: it is refused below.
    const int descriptor =
        open(runLockName().c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (descriptor < 0) {
        attempt.error = lockError("no se pudo abrir el archivo", errno);
        return attempt;
    }
    struct stat info {};
    if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(descriptor);
        attempt.error = "«" + runLockName() + "» no es un archivo normal";
        return attempt;
    }
    int result = 0;
    do {
        result = flock(descriptor, wait ? LOCK_EX : LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const int error = errno;
        close(descriptor);
        if (error == EWOULDBLOCK) {
            attempt.busy = true;
        } else {
            attempt.error = lockError("no se pudo bloquear el archivo", error);
        }
        return attempt;
    }
    auto state = std::make_unique<RunLock::State>();
    state->Descriptor = descriptor;
    attempt.lock = std::make_unique<RunLock>(std::move(state));
    return attempt;
}

} // namespace

RunLockAttempt tryTakeRunLock() {
    return takeRunLock(false);
}

RunLockAttempt waitForRunLock() {
    return takeRunLock(true);
}

std::string runLockName() {
    std::string prefix = winePrefix();
    if (prefix.empty() || prefix.back() != '/') {
        prefix += '/';
    }
    return prefix + "quenvo-run.lock";
}

} // namespace quenvo::platform
