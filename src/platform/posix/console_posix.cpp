/*
 * Writes text to the process's standard output or standard error and tells whether each is a
 * terminal; every stream other than Output goes to standard error.
 */
#include "platform/console.h"

#include <cerrno>
#include <unistd.h>

namespace quenvo::platform {

namespace {

int descriptorOf(StandardStream stream) {
    return stream == StandardStream::Output ? STDOUT_FILENO : STDERR_FILENO;
}

} // namespace

bool isTerminal(StandardStream stream) {
    return isatty(descriptorOf(stream)) == 1;
}

void writeStandardStream(StandardStream stream, std::string_view text) {
    const int descriptor = descriptorOf(stream);
    while (!text.empty()) {
        const ssize_t written = write(descriptor, text.data(), text.size());
        // A write cut off by a signal is tried again; a partial write leaves the rest of the text
        // for the next round.
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // A closed pipe or a full disk: nobody reads any further.
        if (written <= 0) {
            return;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

std::vector<std::string> programArguments(int argc, char* argv[]) {
    std::vector<std::string> arguments;
    // Starts at 1, so the program's own name in argv[0] is left out.
    for (int i = 1; i < argc; ++i) {
        arguments.emplace_back(argv[i]);
    }
    return arguments;
}

} // namespace quenvo::platform
