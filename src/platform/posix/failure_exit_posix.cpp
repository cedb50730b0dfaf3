#include "platform/failure_exit.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <unistd.h>

namespace quenvo::platform {

namespace {

// Set once before any handler can run; read by the handlers only.
int failureCode = 1;
const char* failureLine = "";

// Only what a signal handler may call: write and _exit.
void sayAndExit() {
    const std::size_t size = std::strlen(failureLine);
    if (size > 0) {
        static_cast<void>(write(STDERR_FILENO, failureLine, size));
        static_cast<void>(write(STDERR_FILENO, "\n", 1));
    }
    _exit(failureCode);
}

extern "C" void onAbortSignal(int) {
    sayAndExit();
}

} // namespace

void exitOnUncaughtFailure(int exitCode, const char* line) {
    failureCode = exitCode;
    failureLine = line;
    std::set_terminate(&sayAndExit);
    std::signal(SIGABRT, &onAbortSignal);
}

} // namespace quenvo::platform
