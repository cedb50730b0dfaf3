// What a setup program's or the Windows Installer's exit code means for the job: the
// codes are Windows' 32-bit exit codes, classified as deployment tools do.
#pragma once

#include <cstdint>
#include <string>

namespace quenvo::install {

enum class ExitVerdict {
    Success,
    // Installed; a restart of the machine finishes the installation (3010, 1641).
    SuccessRestartPending,
    // Another installation is in progress (1618): the same program may be started again.
    Busy,
    Failure,
};

struct ExitClassification {
    ExitVerdict verdict = ExitVerdict::Failure;
    // What the job's tooltip says beyond its status word; empty for a plain success.
    std::string note;
};

ExitClassification ClassifyExitCode(std::uint32_t exitCode);

// The code as the job's tooltip, the run log and the console's report name it: in decimal,
// and for a code above 0xFFFF also in hexadecimal. Windows' error numbers (and the Windows
// Installer's) fit in 16 bits; a larger code is a composite one, an HRESULT (0x80070643),
// an NTSTATUS of a crash (0xC0000005) or of a stop (0x40010004, a process ended from
// outside), and those are read and looked up in hexadecimal.
std::string DescribeExitCode(std::uint32_t exitCode);

// The Windows Installer's meaning of a well-known code, in Spanish; empty for others.
std::string WindowsInstallerMeaning(std::uint32_t exitCode);

// The note of a job whose program could not be started at all.
inline constexpr const char* kCouldNotStartNote = "No se pudo iniciar el programa de instalación.";

} // namespace quenvo::install
