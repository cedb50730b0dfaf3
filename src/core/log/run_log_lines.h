// The lines a run writes to its log, one function per event, so that every text lives here
// and each caller makes one call: LogLine(DownloadLine(...)). The texts are Spanish, like
// the interface, and keep one shape per event ("Descarga: <archivo>; ...") for grep.
// Addresses are written without their user name and password; nothing else the caller
// passes is left out or hidden, so callers pass no other secrets. Plain functions; any
// thread may call them.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quenvo {

// "Catálogo: <url>; resultado: correcto; verificado: sí". `error` is empty when the fetch
// succeeded, else the error's text ("resultado: error: <error>"). `verified`: a signature
// vouched for the document.
std::string CatalogueFetchLine(std::string_view url, std::string_view error, bool verified);

// "Lista SHA-256: <url>; resultado: correcto; verificada: sí", with `error` and `verified`
// as in CatalogueFetchLine.
std::string Sha256ListFetchLine(std::string_view url, std::string_view error, bool verified);

// What the SHA-256 check said about a downloaded file.
enum class SumCheck {
    NotChecked, // no list arrived, or the download ended before the check
    NotListed,  // the list does not name the file
    Matched,    // the list names it and the sums are equal
    Refused     // the list names it with another sum, or contradicts itself
};

struct DownloadLogEntry {
    std::string fileName;
    std::int64_t bytes = 0;
    std::chrono::duration<double> elapsed{};
    std::size_t retries = 0;
    SumCheck check = SumCheck::NotChecked;
    // Empty when the file arrived whole; else why it did not.
    std::string error;
};

// "Descarga: <archivo>; 1048576 bytes en 2,5 s (409,6 KB/s); reintentos: 0;
// suma SHA-256: coincide; resultado: correcto". Sizes use steps of 1024 and a decimal
// comma; the speed is the average over the whole time, "-" when no time was measured.
std::string DownloadLine(const DownloadLogEntry& entry);

struct InstallationLogEntry {
    std::string name;
    // The command line of the started program; empty when the job starts none (portable
    // programs, or an extraction that failed first).
    std::string commandLine;
    // Nothing when the program could not be started.
    std::optional<std::uint32_t> exitCode;
    // How the job ended: the log words it as the window does ("Exito", "ERROR").
    bool succeeded = false;
    std::chrono::duration<double> elapsed{};
    // What the job's tooltip adds (an exit code's meaning, a restart needed); may be empty.
    std::string note;
};

// "Instalación: <nombre>; orden: <línea de órdenes>; código de salida: 0; resultado: Exito;
// duración: 12,3 s", then "; nota: <nota>" when there is one. A program that could not be
// started gives "código de salida: no se pudo iniciar", a job without one "orden: ninguna".
// The exit code is written as the job's tooltip names it (install::DescribeExitCode).
std::string InstallationLine(const InstallationLogEntry& entry);

struct UninstallLogEntry {
    std::string name;
    // The command line of the started uninstaller; empty when none ran (a portable program's
    // files, or nothing to remove).
    std::string commandLine;
    std::optional<std::uint32_t> exitCode;
    // How it ended, in the words of the console's outcome: "desinstalada", "no instalada",
    // "ERROR".
    std::string result;
    std::chrono::duration<double> elapsed{};
    std::string note;
};

// "Desinstalación: <nombre>; orden: <línea de órdenes>; código de salida: 0; resultado:
// desinstalada; duración: 3,2 s", then "; nota: <nota>" when there is one; "orden: ninguna"
// when no program ran.
std::string UninstallLine(const UninstallLogEntry& entry);

// "Reconciliación: encontradas (2): A, B; no encontradas (1): C": which of the applications
// looked for are among the installed programs, and which are not ("ninguna" for an empty
// list).
std::string ReconciliationLine(const std::vector<std::string>& found,
                               const std::vector<std::string>& notFound);

// "<nombre>: instalada, pero no figura entre los programas instalados": a job that ended
// well whose application the reconciliation did not find.
std::string InstalledButNotFoundLine(std::string_view name);

// "Estado: <mensaje>": what the user was told about the store's state file (a damaged file
// set aside, a catalogue serial that could not be kept).
std::string StateFileLine(std::string_view message);

} // namespace quenvo
