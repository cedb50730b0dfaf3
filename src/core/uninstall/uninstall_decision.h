// How a program listed in the registry is removed without a question, decided from its
// uninstall entry alone (Qt-free; the window and the console program both ask here).
#pragma once

#include "core/inventory/uninstall_scan.h"
#include "core/uninstall/installer_family.h"
#include "core/uninstall/uninstall_command.h"

#include <functional>
#include <string>
#include <string_view>

namespace quenvo::uninstall {

enum class UninstallWay {
    // The Windows Installer removes the package by its product code.
    WindowsInstaller,
    // The entry's QuietUninstallString, run as written.
    QuietCommand,
    // The entry's UninstallString with its installer family's silent switch.
    FamilySwitch,
    // Nothing removes it without a person: the program's own uninstaller asks questions.
    NeedsAPerson,
};

struct UninstallDecision {
    UninstallWay way = UninstallWay::NeedsAPerson;
    // What is started, with the program in Windows form; empty for NeedsAPerson.
    CommandParts command;
    // The package's product code for WindowsInstaller.
    std::string productCode;
    // The family recognised for FamilySwitch.
    InstallerFamily family = InstallerFamily::Unknown;
    // The entry's own uninstaller, as a person would start it (UninstallString); what the
    // window offers to start for NeedsAPerson. Empty when the entry names none.
    CommandParts interactive;
};

// The family of the uninstaller a Windows path names, read from its file.
using FamilyProbe = std::function<InstallerFamily(const std::string& windowsProgram)>;

// The why of NeedsAPerson, as the console program reports it.
inline constexpr const char* kNeedsAPersonNote = "No se puede desinstalar sin intervención";

// Decides in this order: a Windows Installer package (WindowsInstaller=1 with a product code
// as its key name, or an UninstallString or QuietUninstallString that runs "MsiExec /I{…}" or
// "/X{…}") is removed by `msiexec /x {code} /qn /norestart`; else a QuietUninstallString is
// run as written; else an UninstallString whose program `probe` recognises, or, failing that,
// whose family `catalogueSwitches` (the catalogue's switches for the application's installer;
// empty for a program outside the catalogue) suggests, gets that family's silent switch
// after its own parameters; else it needs a person.
UninstallDecision DecideUninstall(const UninstallEntry& entry, const FamilyProbe& probe,
                                  std::string_view catalogueSwitches = {});

// The probe of this machine: the file the Windows path names, through the prefix on POSIX
// systems.
InstallerFamily InstallerFamilyOfProgram(const std::string& windowsProgram);

} // namespace quenvo::uninstall
