/*
 * Builds the one-line texts that the run log records for each event: catalogue and SHA-256 list
 * fetches, downloads, installations, uninstallations and the reconciliation of installed programs.
 * Each function only formats and returns a string, leaving the writing to its caller. Fields are
 * joined by "; ", and fetch addresses lose their user name and password through
 * net::WithoutUserInfo.
 */
#include "core/log/run_log_lines.h"

#include "core/catalogue/size_format.h"
#include "core/install/exit_codes.h"
#include "core/net/address_display.h"

#include <cmath>

namespace quenvo {

namespace {

// An empty error means success; any other text is logged after the failure prefix.
std::string outcome(std::string_view error) {
    return error.empty() ? std::string("correcto") : "error: " + std::string(error);
}

std::string seconds(std::chrono::duration<double> elapsed) {
    const double count = elapsed.count();
    // Rounded to tenths: 2.345 s gives llround(23.45) = 23, shown as 2, the decimal separator,
    // then 3. Zero, negative or NaN time shows as 0 tenths.
    const auto tenths = static_cast<std::int64_t>(std::llround(count > 0 ? count * 10 : 0.0));
    return std::to_string(tenths / 10) + kSpanishDecimalSeparator + std::to_string(tenths % 10) +
           " s";
}

std::string averageSpeed(std::int64_t bytes, std::chrono::duration<double> elapsed) {
    // Zero, negative or NaN time, or a negative byte count, gives "-" instead of a division.
    if (!(elapsed.count() > 0) || bytes < 0) {
        return "-";
    }
    const double perSecond = static_cast<double>(bytes) / elapsed.count();
    return FormatBytes(static_cast<std::int64_t>(std::llround(perSecond)),
                       kSpanishDecimalSeparator) +
           "/s";
}

std::string sumCheck(SumCheck check) {
    // NotChecked, and any value outside the named cases, fall through to the final text.
    switch (check) {
    case SumCheck::NotListed:
        return "el archivo no figura en la lista";
    case SumCheck::Matched:
        return "coincide";
    case SumCheck::Refused:
        return "no coincide";
    case SumCheck::NotChecked:
        break;
    }
    return "no comprobada";
}

std::string exitCode(const std::optional<std::uint32_t>& code) {
    // No exit code means the program never started; otherwise install::DescribeExitCode words the
    // code.
    return code ? install::DescribeExitCode(*code) : std::string("no se pudo iniciar");
}

std::string nameList(const std::vector<std::string>& names) {
    // The count comes first: {"A", "B"} gives "(2): A, B", and an empty list gives "(0): "
    // followed by the word for none.
    std::string text = "(" + std::to_string(names.size()) + "): ";
    if (names.empty()) {
        return text + "ninguna";
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        text += (i == 0 ? "" : ", ") + names[i];
    }
    return text;
}

} // namespace

std::string CatalogueFetchLine(std::string_view url, std::string_view error, bool verified) {
    // The address is logged without user info, so credentials in the URL stay out of the line.
    return "Catálogo: " + net::WithoutUserInfo(url) + "; resultado: " + outcome(error) +
           "; verificado: " + (verified ? "sí" : "no");
}

std::string Sha256ListFetchLine(std::string_view url, std::string_view error, bool verified) {
    return "Lista SHA-256: " + net::WithoutUserInfo(url) + "; resultado: " + outcome(error) +
           "; verificada: " + (verified ? "sí" : "no");
}

std::string DownloadLine(const DownloadLogEntry& entry) {
    return "Descarga: " + entry.fileName + "; " + std::to_string(entry.bytes) + " bytes en " +
           seconds(entry.elapsed) + " (" + averageSpeed(entry.bytes, entry.elapsed) +
           "); reintentos: " + std::to_string(entry.retries) +
           "; suma SHA-256: " + sumCheck(entry.check) + "; resultado: " + outcome(entry.error);
}

std::string InstallationLine(const InstallationLogEntry& entry) {
    std::string line = "Instalación: " + entry.name + "; orden: ";
    // An empty command line means nothing ran, so no exit code is shown.
    if (entry.commandLine.empty()) {
        line += "ninguna";
    } else {
        line += entry.commandLine + "; código de salida: " + exitCode(entry.exitCode);
    }
    // Success is a flag here, while UninstallLine takes its result as ready-made text.
    line += std::string("; resultado: ") + (entry.succeeded ? "Exito" : "ERROR") +
            "; duración: " + seconds(entry.elapsed);
    if (!entry.note.empty()) {
        line += "; nota: " + entry.note;
    }
    return line;
}

std::string UninstallLine(const UninstallLogEntry& entry) {
    std::string line = "Desinstalación: " + entry.name + "; orden: ";
    if (entry.commandLine.empty()) {
        line += "ninguna";
    } else {
        line += entry.commandLine + "; código de salida: " + exitCode(entry.exitCode);
    }
    // entry.result is written exactly as the caller gave it.
    line += "; resultado: " + entry.result + "; duración: " + seconds(entry.elapsed);
    if (!entry.note.empty()) {
        line += "; nota: " + entry.note;
    }
    return line;
}

std::string ReconciliationLine(const std::vector<std::string>& found,
                               const std::vector<std::string>& notFound) {
    return "Reconciliación: encontradas " + nameList(found) + "; no encontradas " +
           nameList(notFound);
}

std::string InstalledButNotFoundLine(std::string_view name) {
    return std::string(name) + ": instalada, pero no figura entre los programas instalados";
}

std::string StateFileLine(std::string_view message) {
    return "Estado: " + std::string(message);
}

} // namespace quenvo
