/*
 * Tells whether the machine waits for a restart, and why. FindPendingRestart checks two registry
 * keys whose presence marks a restart, the Session Manager's queue of file renames and the store's
 * own restart request. It adds one marker for each source found, in that order. IsRestartPending
 * wires it to the real registry, the saved store state and the machine's boot time.
 * PendingRestartText turns the markers into one Spanish text.
 */
#include "core/restart/pending_restart.h"

#include "core/state/store_state.h"
#include "platform/boot_time.h"
#include "platform/registry.h"

#include <memory>

namespace quenvo {

namespace {

constexpr const char* kComponentServicingKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Component Based Servicing\\RebootPending";
constexpr const char* kWindowsUpdateKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\WindowsUpdate\\Auto Update\\RebootRequired";
constexpr const char* kSessionManagerKey = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";

bool keyExists(platform::RegistryReader& registry, const char* path) {
    // Only the key's existence counts, and no value in it is read. The key is closed even when
    // opening failed.
    const bool exists = registry.openKeyReadOnly(path, platform::RegistryView::Wow64_64Key);
    registry.closeKey();
    return exists;
}

bool renamesQueued(platform::RegistryReader& registry) {
    if (!registry.openKeyReadOnly(kSessionManagerKey, platform::RegistryView::Wow64_64Key)) {
        return false;
    }
    const std::optional<std::vector<std::string>> renames =
        registry.readMultiString("PendingFileRenameOperations");
    registry.closeKey();
    // A missing value or an empty list means no renames are queued.
    return renames && !renames->empty();
}

} // namespace

PendingRestart FindPendingRestart(platform::RegistryReader& registry, const StoreState& state,
                                  std::optional<std::chrono::system_clock::time_point> bootTime) {
    PendingRestart restart;
    // Every key is read from the local machine's hive, in its 64-bit view.
    registry.setRoot(platform::RegistryRoot::LocalMachine);
    if (keyExists(registry, kComponentServicingKey)) {
        restart.markers.push_back(RestartMarker::ComponentServicing);
    }
    if (keyExists(registry, kWindowsUpdateKey)) {
        restart.markers.push_back(RestartMarker::WindowsUpdate);
    }
    if (renamesQueued(registry)) {
        restart.markers.push_back(RestartMarker::FileRenames);
    }
    if (state.restartRequested) {
        const std::chrono::system_clock::time_point requested{
            std::chrono::seconds(state.restartRequested->time)};
        // A boot after the request means the restart already happened. Example: requested at 1000
        // s and booted at 1200 s gives no marker; booted at 900 s, or an unknown boot time, gives
        // the marker.
        if (!bootTime || *bootTime <= requested) {
            restart.markers.push_back(RestartMarker::StoreInstallation);
        }
    }
    return restart;
}

bool IsRestartPending(const std::string& statePath) {
    // An empty path skips loading, so no store request is considered.
    const StoreState state = statePath.empty() ? StoreState{} : LoadStoreState(statePath).state;
    const std::unique_ptr<platform::RegistryReader> registry = platform::createRegistryReader();
    return FindPendingRestart(*registry, state, platform::machineBootTime()).pending();
}

std::string PendingRestartText(const PendingRestart& restart) {
    std::string text;
    for (const RestartMarker marker : restart.markers) {
        std::string reason;
        switch (marker) {
        case RestartMarker::ComponentServicing:
            reason = "el mantenimiento de componentes de Windows espera un reinicio";
            break;
        case RestartMarker::WindowsUpdate:
            reason = "Windows Update espera un reinicio";
            break;
        case RestartMarker::FileRenames:
            reason = "hay archivos que se reemplazarán al reiniciar";
            break;
        case RestartMarker::StoreInstallation:
            reason = "una instalación de Quenvo pidió reiniciar el equipo";
            break;
        }
        // Reasons are joined with "; ", and no markers give an empty text.
        text += (text.empty() ? "" : "; ") + reason;
    }
    return text;
}

} // namespace quenvo
