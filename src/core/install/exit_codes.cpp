/*
 * Turns a setup program's 32-bit exit code into a verdict and a Spanish tooltip note.
 * ClassifyExitCode settles the codes with a verdict of their own first; every other code fails,
 * with its text from DescribeExitCode and, where the table knows it, the Windows Installer's
 * meaning.
 */
#include "core/install/exit_codes.h"

#include <array>
#include <cstdio>
#include <utility>

namespace quenvo::install {

namespace {

constexpr std::uint32_t kSuccess = 0;
constexpr std::uint32_t kProductAlreadyInstalled = 1707;
constexpr std::uint32_t kRestartRequired = 3010;
constexpr std::uint32_t kRestartInitiated = 1641;
constexpr std::uint32_t kInstallInProgress = 1618;

// The lookup scans this table from the start, so the order of the entries does not matter. The
// array's size must match the number of entries.
constexpr std::array<std::pair<std::uint32_t, const char*>, 17> kInstallerMeanings{{
    {1601, "no se pudo acceder al servicio Windows Installer"},
    {1602, "el usuario canceló la instalación"},
    {1603, "error grave durante la instalación"},
    {1604, "la instalación quedó suspendida sin terminar"},
    {1605, "esta acción solo es válida para productos ya instalados"},
    {1612, "el origen de la instalación no está disponible"},
    {1618, "ya hay otra instalación en curso"},
    {1619, "no se pudo abrir el paquete de instalación"},
    {1620, "no se pudo abrir el paquete de instalación; no es un paquete válido de "
           "Windows Installer"},
    {1624, "error al aplicar las transformaciones del paquete"},
    {1627, "una función falló durante la instalación"},
    {1625, "la directiva del sistema prohíbe esta instalación"},
    {1633, "este sistema no admite el paquete de instalación"},
    {1638, "ya está instalada otra versión de este producto"},
    {1639, "argumentos de línea de comandos no válidos"},
    {1643, "la directiva del sistema prohíbe instalar esta actualización"},
    {1708, "la instalación falló"},
}};

} // namespace

// Returns the first entry whose code matches. An unknown code gives the empty text, which
// ClassifyExitCode uses to leave the meaning out.
std::string WindowsInstallerMeaning(std::uint32_t exitCode) {
    for (const auto& [code, meaning] : kInstallerMeanings) {
        if (code == exitCode) {
            return meaning;
        }
    }
    return {};
}

std::string DescribeExitCode(std::uint32_t exitCode) {
    std::string text = std::to_string(exitCode);
    // Codes up to 0xFFFF stay decimal only: 3010 gives "3010". 0xC0000005 gives "3221225477
    // (0xC0000005)", padded to eight hex digits.
    if (exitCode > 0xFFFF) {
        std::array<char, 16> hex{};
        std::snprintf(hex.data(), hex.size(), "0x%08X", static_cast<unsigned>(exitCode));
        text += " (" + std::string(hex.data()) + ")";
    }
    return text;
}

ExitClassification ClassifyExitCode(std::uint32_t exitCode) {
    switch (exitCode) {
    // 1707 counts as a plain success and leaves the note empty, like 0.
    case kSuccess:
    case kProductAlreadyInstalled:
        return {ExitVerdict::Success, {}};
    case kRestartRequired:
    case kRestartInitiated:
        return {ExitVerdict::SuccessRestartPending,
                "Reinicie el equipo para terminar la instalación (código " +
                    DescribeExitCode(exitCode) + ")."};
    case kInstallInProgress:
        return {ExitVerdict::Busy, "Ya hay otra instalación en curso (código 1618)."};
    default:
        break;
    }
    // For example 1603 gives "El instalador terminó con el código 1603: error grave durante la
    // instalación.", and 5 gives "El instalador terminó con el código 5.". The closing full stop
    // is added after the meaning.
    std::string note = "El instalador terminó con el código " + DescribeExitCode(exitCode);
    if (const std::string meaning = WindowsInstallerMeaning(exitCode); !meaning.empty()) {
        note += ": " + meaning;
    }
    return {ExitVerdict::Failure, note + "."};
}

} // namespace quenvo::install
