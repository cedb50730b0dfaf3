// Whether systemd manages this machine's services, as sd_booted() tells it: the store then
// may say that its units are ready to enable rather than that they wait for a systemd.
#pragma once

namespace quenvo::platform {

// True when systemd is the running service manager; always false on Windows.
bool systemdIsRunning();

} // namespace quenvo::platform
