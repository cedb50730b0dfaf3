// The installer kinds that a catalogue application names in its first flag: the one list
// of what the store knows how to install, read by the installation plan, the run's check of
// the installed programs and the console program.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quenvo::install {

enum class InstallKind {
    Setup,                // "1": a setup program, started with the catalogue's switches
    WindowsInstaller,     // "2": a Windows Installer package, handed to msiexec
    SetupWithoutSwitches, // "3": a setup program, started without switches
    ZippedSetup,          // "4": a ZIP archive whose setup program is started with the switches
    PortableArchive,      // "p1": a portable program in a ZIP archive
    PortableProgram,      // "p3": a portable program as a single file
};

// The kind that a catalogue text names, taken exactly as written ("p1", not "P1" nor " p1");
// nothing for any other text: the window leaves such a job untouched after its download,
// and the console program reports the application skipped (UnknownInstallKindText).
std::optional<InstallKind> ParseInstallKind(std::string_view text);

// True for the six texts that ParseInstallKind knows.
bool IsInstallKind(std::string_view text);

// The kinds whose installation starts a program that registers itself with Windows (the
// setup programs and packages, "1" to "4"), unlike the portable programs.
bool StartsAProgram(InstallKind kind);

// Why an application whose kind is `text` is not installed, in Spanish.
std::string UnknownInstallKindText(std::string_view text);

} // namespace quenvo::install
