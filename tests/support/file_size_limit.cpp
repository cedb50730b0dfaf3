/*
 * Lowers the soft file-size limit for the object's lifetime and ignores SIGXFSZ, so that a write
 * past the limit fails instead of ending the process; the destructor restores both.
 */
#include "support/file_size_limit.h"

#include <cstdlib>

namespace quenvo::test {

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    if (sigaction(SIGXFSZ, &ignore, &previousAction_) != 0 ||
        getrlimit(RLIMIT_FSIZE, &previous_) != 0) {
        std::abort();
    }
    rlimit limited = previous_;
    // Only the soft limit changes; the hard limit is kept as it was.
    limited.rlim_cur = bytes;
    if (setrlimit(RLIMIT_FSIZE, &limited) != 0) {
        std::abort();
    }
}

FileSizeLimit::~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    sigaction(SIGXFSZ, &previousAction_, nullptr);
}

} // namespace quenvo::test
