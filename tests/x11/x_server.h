// An X server of the test process's own (Xvfb), so that windows get real X11 windows
// whose properties a window manager would read.
#pragma once

#include <string>
#include <sys/types.h>

namespace quenvo::test {

class XServer {
  public:
    // Starts Xvfb on a free display; `running()` is false when it cannot be started.
    XServer();
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool running() const { return !display_.empty(); }
    // ":N", for DISPLAY.
    const std::string& display() const { return display_; }

  private:
    pid_t pid_ = -1;
    std::string display_;
};

// Whether the tests of this process run on an X server.
bool OnXServer();
void SetOnXServer(bool onXServer);

// The window's _NET_WM_NAME as the X server holds it (UTF-8), read over a connection of
// its own; empty when the window has none.
std::string NetWmName(unsigned long window);

} // namespace quenvo::test
