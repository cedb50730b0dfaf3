/*
 * Runs a program found on PATH with its standard output piped back to this process, and returns
 * that output only when the program exits with 0; standard error is left as it is.
 */
#include "support/run_capture.h"

#include <array>
#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace quenvo::test {

std::optional<std::string> RunAndCapture(const std::vector<std::string>& argv) {
    std::array<int, 2> pipeEnds{};
    if (pipe(pipeEnds.data()) != 0) {
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::vector<char*> args;
    for (const auto& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end is closed before reading; while it stayed open, read would never see
    // end of file.
    close(pipeEnds[1]);
    std::string output;
    std::array<char, 4096> buffer{};
    ssize_t got = 0;
    // Reading to end of file before waiting keeps a child with much output from blocking on a full
    // pipe; an interrupted read is retried.
    while ((got = read(pipeEnds[0], buffer.data(), buffer.size())) > 0 ||
           (got < 0 && errno == EINTR)) {
        if (got > 0) {
            output.append(buffer.data(), static_cast<std::size_t>(got));
        }
    }
    close(pipeEnds[0]);
    // A failed spawn is checked only after the pipe is closed, so both ends are released on that
    // path too.
    if (started != 0) {
        return std::nullopt;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return output;
}

} // namespace quenvo::test
