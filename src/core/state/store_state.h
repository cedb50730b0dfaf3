// What the store remembers between runs, kept in its state file ("state.json" in its data
// folder): per application, the last installation it made and the user's choices about
// updates. Other features keep their own members in the same file; a rewrite keeps them.
// Read and written on the GUI thread.
#pragma once

#include "core/common/placed_files.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quenvo {

// An installation the store made and saw finish with success.
struct InstallRecord {
    // The installer's file name, as the catalogue gave it.
    std::string file;
    // The version the catalogue listed for it.
    std::string catalogueVersion;
    // The version the installed program's uninstall entry declared right afterwards; empty
    // when no entry matched.
    std::string registryVersion;
    // A portable program: the folder and files the store placed; empty for other kinds.
    PlacedFiles placed;
};

struct ApplicationState {
    std::optional<InstallRecord> lastInstall;
    // "Omitir esta version": the catalogue version not to offer; empty for none.
    std::string skippedVersion;
    // "No buscar actualizaciones": never offered as an update.
    bool held = false;

    bool empty() const { return !lastInstall && skippedVersion.empty() && !held; }
};

// An installation whose installer asked for a restart to finish (3010 or 1641).
struct RestartRequest {
    // When it ended, in seconds since 1970-01-01 UTC.
    std::int64_t time = 0;
    // The installer's file name, as the catalogue gave it.
    std::string file;
};

struct StoreState {
    // By the application's name in the catalogue.
    std::map<std::string, ApplicationState> applications;
    // The highest serial of a signed catalogue index this machine has accepted: an index
    // with a lower one is a replay of an older catalogue. Nothing before the first.
    std::optional<std::int64_t> highestCatalogueSerial;
    // The latest installation that asked for a restart; whether the machine has started
    // again since is told by its boot time.
    std::optional<RestartRequest> restartRequested;
    // The members of the file that this version does not know, in the file's order, each
    // with its value as JSON text.
    std::vector<std::pair<std::string, std::string>> otherMembers;
};

struct LoadedStoreState {
    StoreState state;
    // Set when the file was damaged: what the user is told. The file has then been set
    // aside and `state` is empty.
    std::string warning;
};

// How a host tells the user about its state file outside the window's own reconciliation: the
// window shows a warning box, the console program writes a line on standard error.
using StateNotice = std::function<void(const std::string& message)>;

// The lock file beside the state file: "state.lock" in its folder. Every change of the
// state is read, made and written under it.
std::string StateLockPath(const std::string& statePath);
// How long a change of the state waits for another program that holds the lock.
inline constexpr std::chrono::milliseconds kStateLockWait{30000};

inline constexpr const char* kStoreStateFormat = "quenvo-state";
inline constexpr int kStoreStateFormatVersion = 1;

// Reads the state file at `path`. A missing file gives an empty state. A file that cannot
// be read, is not JSON, or does not hold the store's state is damaged: it is renamed beside
// itself to "<name>.damaged-<YYYYMMDD-HHMMSS>" (with "-2", "-3"... when that name is taken)
// and the load gives an empty state and a warning, which also goes to the run log (only the
// first load after the damage sees it: the caller must pass it on to the user).
LoadedStoreState LoadStoreState(const std::string& path);

// The state as the file holds it.
std::string StoreStateJson(const StoreState& state);

// Writes the state to `path` in one step (the old file stays whole until the new one is
// complete). False when it cannot be written.
bool SaveStoreState(const std::string& path, const StoreState& state);

} // namespace quenvo
