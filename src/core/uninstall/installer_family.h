// The installer builders whose uninstallers have a known silent switch, recognised from the
// uninstaller's own file or, failing that, from the switches the catalogue gives the
// application's installer.
#pragma once

#include <string>
#include <string_view>

namespace quenvo::uninstall {

enum class InstallerFamily { Unknown, Nsis, Inno };

// The family whose marks the file carries: NSIS writes "NullsoftInst" into its data header
// and names "Nullsoft" in its manifest; Inno Setup names "Inno Setup" in its resources (as
// ASCII or UTF-16 text). Unknown for a file that cannot be read or carries neither.
InstallerFamily InstallerFamilyOfFile(const std::string& path);

// The family a file's bytes show; what InstallerFamilyOfFile reads, in pieces.
InstallerFamily InstallerFamilyOfBytes(std::string_view bytes);

// The family that the catalogue's switches for an installer suggest: "/S" (NSIS spells it
// in capitals, as a word of its own) or "/VERYSILENT" / "/SILENT" (Inno Setup, any case).
InstallerFamily InstallerFamilyOfSwitches(std::string_view switches);

// The switches that make the family's uninstaller run without a question: "/S" for NSIS,
// "/VERYSILENT /SUPPRESSMSGBOXES /NORESTART" for Inno Setup; empty for Unknown.
std::string SilentUninstallSwitches(InstallerFamily family);

} // namespace quenvo::uninstall
