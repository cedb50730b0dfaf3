/*
 * Runs Xvfb as a child process for the test binary and reads back the display number it picked,
 * and reads a window's _NET_WM_NAME over an xcb connection. The constructor hands Xvfb the write
 * end of a pipe through -displayfd, then blocks on the read end until a newline-terminated number
 * arrives; only a non-empty number makes the server usable. The destructor stops and reaps the
 * child whenever a process was started. A process-wide flag records whether the tests run against
 * that server. NetWmName opens and closes its own connection on each call, so it depends on
 * DISPLAY being set beforehand.
 */
#include "x11/x_server.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

extern char** environ;

namespace quenvo::test {

namespace {

bool onXServer = false;

// Reads Xvfb's display number, which it writes once it accepts connections.
std::string readDisplayNumber(int fd) {
    std::string number;
    pollfd wanted{fd, POLLIN, 0};
    while (true) {
        // Waits up to 30 seconds for each byte. A timeout or poll error returns empty, which
        // leaves running() false.
        const int ready = poll(&wanted, 1, 30000);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return {};
        }
        char c = 0;
        const ssize_t got = read(fd, &c, 1);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // End of file means Xvfb closed the pipe or exited before finishing the line.
        if (got <= 0) {
            return {};
        }
        // For example, "99\n" gives "99", and the constructor turns it into ":99".
        if (c == '\n') {
            return number;
        }
        number.push_back(c);
    }
}

} // namespace

XServer::XServer() {
    std::array<int, 2> ends{};
    if (pipe(ends.data()) != 0) {
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child does not keep the read end, so only this process reads from it.
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    const std::string fd = std::to_string(ends[1]);
    std::vector<std::string> arguments{"Xvfb",         "-displayfd", fd,    "-screen", "0",
                                       "1600x1200x24", "-nolisten",  "tcp", "-noreset"};
    std::vector<char*> argv;
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    const int started = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's copy of the write end closed, a Xvfb that exits early produces end of file
    // instead of the full 30-second wait.
    close(ends[1]);
    if (started != 0) {
        // The destructor signals only a positive pid_, so a failed spawn must not leave one
        // behind.
        pid_ = -1;
        close(ends[0]);
        return;
    }
    const std::string number = readDisplayNumber(ends[0]);
    close(ends[0]);
    // When no number arrives, pid_ stays set, so the destructor still terminates the child.
    if (!number.empty()) {
        display_ = ":" + number;
    }
}

XServer::~XServer() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        // Retries only on signal interruption, and reaps the child so no zombie remains.
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

bool OnXServer() {
    return onXServer;
}

void SetOnXServer(bool value) {
    onXServer = value;
}

std::string NetWmName(unsigned long window) {
    // A null display name makes xcb use the DISPLAY environment variable.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    std::string text;
    // On failure xcb still returns a connection object, which is why xcb_disconnect runs in both
    // cases.
    if (xcb_connection_has_error(connection) == 0) {
        const auto atom = [connection](const char* name) {
            const xcb_intern_atom_cookie_t cookie =
                xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
            std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
                xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
            return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        };
        const xcb_atom_t name = atom("_NET_WM_NAME");
        const xcb_atom_t utf8 = atom("UTF8_STRING");
        const xcb_get_property_cookie_t cookie =
            xcb_get_property(connection, 0, static_cast<xcb_window_t>(window), name, utf8, 0, 4096);
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(connection, cookie, nullptr), &std::free);
        if (reply) {
            text.assign(static_cast<const char*>(xcb_get_property_value(reply.get())),
                        static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
        }
    }
    xcb_disconnect(connection);
    return text;
}

} // namespace quenvo::test
