// Carrying out one job's install plan. Runs on the installation runner's thread; the
// operations and the result callback are called on that thread too (a GUI runner hands
// the status change to its GUI thread from inside the callback).
#pragma once

#include "core/install/install_plan.h"

#include <functional>
#include <optional>
#include <string>

namespace quenvo::install {

// The machine operations a plan needs; tests give fakes or the real ones with a sandbox.
struct InstallOperations {
    std::function<bool(const std::string& folder)> createFolder;
    std::function<bool(const std::string& archive, const std::string& folder)> extractArchive;
    std::function<bool(const std::string& source, const std::string& target)> forceCopyFile;
    // The exit code, or nothing when the program cannot be started.
    std::function<std::optional<int>(const std::string& program, const std::string& parameters)>
        startProgramAndWait;
    std::function<void(const ShortcutRequest& shortcut)> createShortcut;
};

// The machine's own operations. Shortcuts go into the folder that `desktopFolder` names
// when the shortcut is made (the empty text: no shortcut).
InstallOperations SystemInstallOperations(std::function<std::string()> desktopFolder);

// Carries out `plan` and returns the job's status, "Exito" or "ERROR". A portable
// program's shortcut is made only after `reportResult` has been given "Exito"; the
// shortcut does not change the status. The result of creating the folder and the exit
// code of the program are not looked at.
std::string ExecuteInstallPlan(const InstallPlan& plan, const InstallOperations& operations,
                               const std::function<void(const std::string&)>& reportResult = {});

} // namespace quenvo::install
