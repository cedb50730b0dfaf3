// The inventory of installed programs, read from the registry's uninstall entries.
// Runs on the GUI thread, while the installed-programs window is created.
#pragma once

#include "core/inventory/installed_program.h"
#include "platform/registry.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quenvo {

// 0: the 32-bit programs' branch ("SOFTWARE\WOW6432Node\...") in the process's own view;
// 1: "SOFTWARE\Microsoft\..." in the 64-bit view.
using UninstallView = int;

// The stored install date "YYYYMMDD" as "DD/MM/YYYY", taking characters by position
// whatever they are; pieces past the end are cut short. Empty stays empty.
std::string RewriteInstallDate(std::string_view stored);

// Appends one row per entry of the uninstall key of `root` and `view` that has a display
// name, in the registry's order. A key that cannot be opened adds nothing. A value of a
// non-text type raises InvalidRegistryDataType; rows added before it stay.
void ScanUninstallKey(std::vector<TInstalledProgram>& list, platform::RegistryReader& registry,
                      platform::RegistryRoot root, UninstallView view);

// An uninstall entry with what its removal needs beside the inventory's row.
struct UninstallEntry {
    TInstalledProgram program;
    platform::RegistryRoot root = platform::RegistryRoot::LocalMachine;
    UninstallView view = 1;
    // The entry's key name: the product code ("{GUID}") of a Windows Installer package.
    std::string keyName;
    // WindowsInstaller=1: the Windows Installer removes it.
    bool windowsInstaller = false;
    std::string uninstallString;
    std::string quietUninstallString;
    std::string installLocation;
    std::string displayIcon;
};

// Appends one entry per sub-key of the uninstall key of `root` and `view` that has a display
// name, in the registry's order. A value of another type than the one expected reads as
// missing: one odd entry of another program never stops a removal.
void ScanUninstallEntries(std::vector<UninstallEntry>& entries, platform::RegistryReader& registry,
                          platform::RegistryRoot root, UninstallView view);

// Every uninstall entry of the machine, in the order BuildInventory scans them (the current
// user's, then the machine's; each in view 0, then 1), unsorted.
std::vector<UninstallEntry> ScanAllUninstallEntries(platform::RegistryReader& registry);

// True when the first name sorts before the second.
using NameOrder = std::function<bool(const std::string&, const std::string&)>;

// Names compared without regard to ASCII letter case, byte by byte otherwise: the order
// used where no locale is at hand.
bool NameLessIgnoringAsciiCase(const std::string& a, const std::string& b);

// Clears `rows`, scans the current user's then the machine's uninstall keys, each in
// view 0 then 1, and sorts the rows by name with `order`. An error of a scan ends the
// build with the rows read so far, unsorted.
void BuildInventory(std::vector<TInstalledProgram>& rows, platform::RegistryReader& registry,
                    const NameOrder& order);

} // namespace quenvo
