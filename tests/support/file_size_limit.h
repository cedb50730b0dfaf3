// A disk that fills up, for the time of a test: while alive, no file of this process can
// grow beyond `bytes`; a write past it fails with EFBIG, as one onto a full disk fails,
// instead of raising SIGXFSZ. The limit and the signal's handling are restored after.
#pragma once

#include <csignal>
#include <sys/resource.h>

namespace quenvo::test {

class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit previous_{};
    struct sigaction previousAction_ {};
};

} // namespace quenvo::test
