// Installers that a real installer builder makes: NSIS scripts kept in tests/windows/nsis,
// built by makensis at test time, and what the tests that install them under Wine look at in
// the prefix afterwards.
#pragma once

#include <string>
#include <vector>

namespace quenvo::test {

// One of the NSIS installers the tests build. Its key names the uninstall entry, the folder
// under Program Files and the entry's DisplayName (version "1.0").
struct NsisInstaller {
    std::string key;
    // amd64: a 64-bit installer that writes the 64-bit registry view and "Program Files";
    // otherwise NSIS's default, a 32-bit one that Windows redirects to "Program Files (x86)"
    // and to the WOW6432Node branch.
    bool is64Bit = false;
    // What the entry names beside its UninstallString.
    enum class QuietCommand {
        None,
        // A QuietUninstallString with NSIS's silent switch.
        Silent,
        // A QuietUninstallString without it, as some installers write one: the uninstaller
        // asks in a dialog before it removes anything.
        Asking,
    };
    QuietCommand quietCommand = QuietCommand::None;
};

// The three the tests install: a 32-bit and a 64-bit one with only an UninstallString, and
// a 64-bit one that also writes a silent QuietUninstallString.
std::vector<NsisInstaller> StandardNsisInstallers();

// Builds `installer` into `output` with makensis; false, with makensis's words in `problem`,
// when it fails.
bool BuildNsisInstaller(const NsisInstaller& installer, const std::string& output,
                        std::string& problem);

// The tools among `tools` that are not on PATH, named for a skip message; empty when all are
// there. Under CI (CI=true), which installs them, a missing tool also fails the test.
std::string MissingTools(const std::vector<std::string>& tools);

// Whether Wine runs 32-bit programs on this machine: Debian's 32-bit loader (the wine32
// package) is there and the system starts it (some kernels run no 32-bit programs at all).
bool WineRuns32BitPrograms();

// The host folder the installer puts its files in, under the prefix's drive C.
std::string NsisProgramFolder(const std::string& prefix, const NsisInstaller& installer);

// Whether the prefix's machine registry (system.reg, as on disk now) holds the installer's
// uninstall entry, in the branch its registry view writes to.
bool NsisUninstallEntryPresent(const std::string& prefix, const NsisInstaller& installer);

} // namespace quenvo::test
