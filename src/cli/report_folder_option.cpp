/*
 * Turns the --report-dir folder into a reserved report path before a run and trims its old reports
 * after it. Each failure is said to the person and written to the run log, and yields an empty
 * path.
 */
#include "cli/report_folder_option.h"

#include "cli/output.h"
#include "core/log/run_log.h"
#include "core/report/report_folder.h"
#include "platform/folders.h"

#include <ctime>
#include <filesystem>
#include <optional>

namespace quenvo::cli {

std::string ReserveReportIn(const std::string& folder) {
    const platform::PreparedFolder prepared = platform::prepareReportFolder(folder);
    if (!prepared.usable()) {
        const std::string line = "No se escribirá el informe: " + prepared.error + ".";
        Say(line);
        LogLine(line);
        return {};
    }
    const std::optional<std::string> reserved =
        report::ReserveReportFile(prepared.path, std::time(nullptr));
    if (!reserved) {
        const std::string line =
            "No se escribirá el informe: no se pudo crear un archivo en «" + prepared.path + "».";
        Say(line);
        LogLine(line);
        return {};
    }
    return *reserved;
}

// An empty path means no report was reserved, so the folder is left alone.
void KeepLastReports(const std::string& reportFile) {
    if (reportFile.empty()) {
        return;
    }
    // The folder is the reserved file's parent, which is the prepared path rather than the
    // option's own text.
    report::RemoveOldReports(std::filesystem::path(reportFile).parent_path().string(), reportFile);
}

} // namespace quenvo::cli
