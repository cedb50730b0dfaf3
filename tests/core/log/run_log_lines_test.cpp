// The texts of the run log's lines, one table per event.
#include "core/install/exit_codes.h"
#include "core/log/run_log_lines.h"

#include <gtest/gtest.h>
#include <utility>

namespace quenvo {
namespace {

using namespace std::chrono_literals;

// An empty error text gives "correcto"; the last argument shows as "sí" or "no". The SHA-256 line
// uses "verificada". The URL is kept whole, query and port included.
TEST(RunLogLinesTest, CatalogueAndSha256List) {
    EXPECT_EQ(CatalogueFetchLine("https://quenvo.example/bdzal12.json", "", true),
              "Catálogo: https://quenvo.example/bdzal12.json; resultado: correcto; verificado: sí");
    EXPECT_EQ(CatalogueFetchLine("https://127.0.0.1:8443/bdzal12.json?a=1",
                                 "No se pudo conectar con el servidor", false),
              "Catálogo: https://127.0.0.1:8443/bdzal12.json?a=1; resultado: error: No se pudo "
              "conectar con el servidor; verificado: no");
    EXPECT_EQ(Sha256ListFetchLine("https://quenvo.example/bdzal12.sha256", "", false),
              "Lista SHA-256: https://quenvo.example/bdzal12.sha256; resultado: correcto; "
              "verificada: no");
    EXPECT_EQ(Sha256ListFetchLine("https://quenvo.example/bdzal12.sha256", "HTTP 404", true),
              "Lista SHA-256: https://quenvo.example/bdzal12.sha256; resultado: error: HTTP 404; "
              "verificada: sí");
}

// Each entry holds the file, bytes, duration, retries, sum check and error text. Speeds use units
// of 1024: 1048576 bytes over 2.5 s is 409.6 KB/s, and 3000 bytes over 1.04 s is about 2.82 KB/s.
TEST(RunLogLinesTest, Downloads) {
    struct Case {
        DownloadLogEntry entry;
        std::string line;
    };
    // A zero duration shows "-" for the speed, while zero bytes over some time shows "0 Bytes/s".
    // Durations keep one decimal, and 0.25 s shows as "0,3 s". A non-empty error replaces
    // "correcto" with "error: " followed by the text.
    const Case cases[] = {
        {{"Editor Setup.exe", 1048576, 2.5s, 0, SumCheck::Matched, ""},
         "Descarga: Editor Setup.exe; 1048576 bytes en 2,5 s (409,6 KB/s); reintentos: 0; "
         "suma SHA-256: coincide; resultado: correcto"},
        {{"Notas.zip", 3000, 1.04s, 2, SumCheck::NotListed, ""},
         "Descarga: Notas.zip; 3000 bytes en 1,0 s (2,82 KB/s); reintentos: 2; "
         "suma SHA-256: el archivo no figura en la lista; resultado: correcto"},
        {{"Visor.msi", 512, 0s, 0, SumCheck::NotChecked, ""},
         "Descarga: Visor.msi; 512 bytes en 0,0 s (-); reintentos: 0; "
         "suma SHA-256: no comprobada; resultado: correcto"},
        {{"Reloj.exe", 0, 61.96s, 3, SumCheck::NotChecked, "Error HTTP 503"},
         "Descarga: Reloj.exe; 0 bytes en 62,0 s (0 Bytes/s); reintentos: 3; "
         "suma SHA-256: no comprobada; resultado: error: Error HTTP 503"},
        {{"Malo.exe", 10, 0.25s, 0, SumCheck::Refused, "El archivo descargado no coincide"},
         "Descarga: Malo.exe; 10 bytes en 0,3 s (40 Bytes/s); reintentos: 0; "
         "suma SHA-256: no coincide; resultado: error: El archivo descargado no coincide"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DownloadLine(c.entry), c.line);
    }
}

TEST(RunLogLinesTest, Installations) {
    struct Case {
        InstallationLogEntry entry;
        std::string line;
    };
    // An exit code with no value shows "no se pudo iniciar". An empty command shows "ninguna", and
    // the exit code part is dropped. A non-empty note is appended last, and 0.75 s shows as "0,8
    // s".
    const Case cases[] = {
        {{"Editor", "\"C:\\tmp\\Editor Setup.exe\" /S", 0U, true, 12.34s, ""},
         "Instalación: Editor; orden: \"C:\\tmp\\Editor Setup.exe\" /S; código de salida: 0; "
         "resultado: Exito; duración: 12,3 s"},
        {{"Visor", "C:\\Windows\\System32\\msiexec.exe /i \"C:\\tmp\\Visor.msi\" /qn", 3010U, true,
          40s, "Hace falta reiniciar el equipo"},
         "Instalación: Visor; orden: C:\\Windows\\System32\\msiexec.exe /i \"C:\\tmp\\Visor.msi\" "
         "/qn; código de salida: 3010; resultado: Exito; duración: 40,0 s; nota: Hace falta "
         "reiniciar el equipo"},
        {{"Roto", "C:\\tmp\\Roto.exe", std::nullopt, false, 0.01s, ""},
         "Instalación: Roto; orden: C:\\tmp\\Roto.exe; código de salida: no se pudo iniciar; "
         "resultado: ERROR; duración: 0,0 s"},
        {{"Caído", "C:\\tmp\\Caido.exe", 0xC0000005U, false, 1.5s, ""},
         "Instalación: Caído; orden: C:\\tmp\\Caido.exe; código de salida: 3221225477 "
         "(0xC0000005); resultado: ERROR; duración: 1,5 s"},
        {{"NotasPortable", "", std::nullopt, true, 0.75s, ""},
         "Instalación: NotasPortable; orden: ninguna; resultado: Exito; duración: 0,8 s"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(InstallationLine(c.entry), c.line);
    }
}

TEST(RunLogLinesTest, Uninstalls) {
    // Uninstall lines share the shape of installation lines, but the caller gives the result text
    // itself.
    EXPECT_EQ(UninstallLine({"Visor", "C:\\Windows\\System32\\msiexec.exe /x {A} /qn /norestart",
                             1605U, "no instalada", 2.5s, "No estaba instalado."}),
              "Desinstalación: Visor; orden: C:\\Windows\\System32\\msiexec.exe /x {A} /qn "
              "/norestart; código de salida: 1605; resultado: no instalada; duración: 2,5 s; "
              "nota: No estaba instalado.");
    EXPECT_EQ(UninstallLine({"Notas", "", std::nullopt, "desinstalada", 0.1s, ""}),
              "Desinstalación: Notas; orden: ninguna; resultado: desinstalada; duración: 0,1 s");
}

// The log line and the job's tooltip name an exit code in one way: decimal, and hexadecimal
// added for every code wider than Windows' 16-bit error numbers.
TEST(RunLogLinesTest, TheLogNamesAnExitCodeAsTheTooltipDoes) {
    // Codes up to 0xFFFF show in decimal only. From 0x10000 on, the decimal is followed by eight
    // uppercase hex digits in parentheses.
    const std::pair<std::uint32_t, const char*> cases[] = {
        {1U, "1"},
        {1603U, "1603"},
        {0xFFFFU, "65535"},
        {0x10000U, "65536 (0x00010000)"},
        // A console program stopped with Ctrl+C or from a debugger, an abort.
        {0x40010005U, "1073807365 (0x40010005)"},
        {0x40000015U, "1073741845 (0x40000015)"},
        {0x7FFFFFFFU, "2147483647 (0x7FFFFFFF)"},
        {0x80070643U, "2147944003 (0x80070643)"},
        {0xC0000005U, "3221225477 (0xC0000005)"},
        {0xFFFFFFFFU, "4294967295 (0xFFFFFFFF)"},
    };
    // The same wording must appear both in the log line and after "código " in ClassifyExitCode's
    // note.
    for (const auto& [code, named] : cases) {
        EXPECT_EQ(install::DescribeExitCode(code), named);
        const std::string line =
            InstallationLine({"A", "C:\\a.exe", code, false, std::chrono::seconds(1), ""});
        EXPECT_NE(line.find(std::string("; código de salida: ") + named + ";"), std::string::npos)
            << line;
        const std::string note = install::ClassifyExitCode(code).note;
        EXPECT_NE(note.find(std::string("código ") + named), std::string::npos) << note;
    }
}

TEST(RunLogLinesTest, Reconciliation) {
    // Each group shows its count in parentheses and its names joined by ", "; an empty group shows
    // "ninguna".
    EXPECT_EQ(ReconciliationLine({"Editor", "Visor"}, {"Reloj"}),
              "Reconciliación: encontradas (2): Editor, Visor; no encontradas (1): Reloj");
    EXPECT_EQ(ReconciliationLine({}, {}),
              "Reconciliación: encontradas (0): ninguna; no encontradas (0): ninguna");
    EXPECT_EQ(InstalledButNotFoundLine("Ñandú Editor"),
              "Ñandú Editor: instalada, pero no figura entre los programas instalados");
}

} // namespace
} // namespace quenvo
