// Carrying out an uninstall decision and checking that the program is gone. Runs on the
// thread that calls it (the console program's own, or a worker thread of the window); it
// blocks until the uninstaller and every process it started have ended.
#pragma once

#include "core/install/install_executor.h"
#include "core/inventory/uninstall_scan.h"
#include "core/uninstall/uninstall_decision.h"
#include "platform/process.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace quenvo::uninstall {

enum class UninstallStatus {
    // Its uninstaller ended in success and its entry is gone.
    Uninstalled,
    // The Windows Installer says the product is not installed (1605).
    NotInstalled,
    Failed,
};

struct UninstallResult {
    UninstallStatus status = UninstallStatus::Failed;
    // Why it failed, or what a success adds (a restart needed), in Spanish; empty otherwise.
    std::string note;
    bool restartPending = false;
    // The started command line and the uninstaller's last exit code, when a program ran.
    std::string commandLine;
    std::optional<std::uint32_t> exitCode;
    // Starts of the program: more than one when another installation was in progress.
    int starts = 0;
    // The uninstaller, or a process it started, still ran at the time limit and was ended.
    bool timedOut = false;
};

// What a removal does to the machine; tests give fakes or the real ones.
struct UninstallOperations {
    // Starts the program (in the registry's Windows form) and waits for it and every process
    // it started, within the time limit.
    std::function<platform::ProgramEnd(const std::string& program, const std::string& parameters)>
        startAndWaitForAll;
    // Reads the registry afresh: whether the entry (same root, view and key name) is there.
    std::function<bool(const UninstallEntry& entry)> stillListed;
};

// The machine's own operations: the program found through the prefix on POSIX systems (a bare
// name in the system folder), every process it starts waited for, all ended at `limit` (zero:
// never); the registry read by a new reader each time.
UninstallOperations
SystemUninstallOperations(std::chrono::seconds limit = install::kDefaultInstallerLimit);

// The note of a program that the registry does not list.
inline constexpr const char* kNotListedNote = "No figura entre los programas instalados.";

// The note of a removal whose uninstaller ended well but whose entry is still listed.
inline constexpr const char* kStillInstalledNote =
    "El desinstalador terminó, pero el programa sigue instalado";

// Whether `entries` hold the entry at the same root, view and key name (the key name without
// regard to ASCII letter case, as the registry compares).
bool ListsEntry(const std::vector<UninstallEntry>& entries, const UninstallEntry& entry);

// Runs `decision` for `entry`. NeedsAPerson fails at once with kNeedsAPersonNote. The exit
// code goes through the installations' table (0 and 1707 succeed; 3010 and 1641 succeed with
// a restart pending; 1618 starts it again as `busy` says; anything else fails with the code's
// meaning); the Windows Installer's 1605 is NotInstalled. A program ended at its time limit
// fails. After a success the registry is read again: an entry still listed fails with
// kStillInstalledNote.
UninstallResult RunUninstall(const UninstallDecision& decision, const UninstallEntry& entry,
                             const UninstallOperations& operations,
                             const install::BusyRetry& busy = {});

} // namespace quenvo::uninstall
