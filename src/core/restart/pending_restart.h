// Whether the machine waits for a restart before a run: Windows' own markers (component
// servicing, Windows Update, file renames queued for the next start) and the restarts that
// the store's own installations asked for and that have not happened since. Plain
// functions; they only read. Quenvo never restarts a machine itself.
#pragma once

#include "core/state/store_state.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace quenvo {

namespace platform {
class RegistryReader;
}

enum class RestartMarker {
    // HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Component Based Servicing\RebootPending
    ComponentServicing,
    // HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\WindowsUpdate\Auto Update\RebootRequired
    WindowsUpdate,
    // PendingFileRenameOperations of HKLM\SYSTEM\CurrentControlSet\Control\Session Manager
    FileRenames,
    // An installation of the store's that ended with 3010 or 1641 after the machine's start.
    StoreInstallation,
};

struct PendingRestart {
    // The markers found, in the order above.
    std::vector<RestartMarker> markers;

    bool pending() const { return !markers.empty(); }
};

// The markers of a pending restart. `bootTime` is when the machine last started; without
// it, a restart the store recorded still counts as pending.
PendingRestart FindPendingRestart(platform::RegistryReader& registry, const StoreState& state,
                                  std::optional<std::chrono::system_clock::time_point> bootTime);

// Whether this machine waits for a restart, by its registry, its boot time and the store's
// state file at `statePath` (empty: none).
bool IsRestartPending(const std::string& statePath);

// What the markers are, in Spanish, for the run log and a report's message.
std::string PendingRestartText(const PendingRestart& restart);

} // namespace quenvo
