/*
 * Reads the reports and lists named by the request into one FleetBuilder, then writes the built
 * fleet as an HTML page, as JSON, or both, with one shared UTC time. Input paths that are plain
 * files are read directly, and folders are walked for their ".json" files. An input that cannot be
 * read is added to the builder as unread, with a reason, instead of stopping the run. The output
 * paths are collected before any reading, so that a folder walk leaves out earlier outputs. A
 * summary line goes out through Say.
 */
#include "cli/fleet_report.h"

#include "cli/exit_codes.h"
#include "cli/output.h"
#include "core/common/file_replacement.h"
#include "core/report/fleet.h"
#include "core/report/fleet_json.h"
#include "core/report/fleet_page.h"
#include "core/report/run_origin.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace quenvo::cli {

namespace {

namespace fs = std::filesystem;

// A machine's file is at most this long; anything longer is not one of ours.
constexpr std::uintmax_t kLargestDocument = 64U * 1024U * 1024U;

// Lower-cases the extension first, so "A.JSON" counts as much as "a.json".
bool isJsonFileName(const fs::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".json";
}

void readFile(report::FleetBuilder& fleet, const fs::path& path, const std::string& name) {
    std::error_code error;
    // The size is checked before anything is read, so an oversized file is never loaded; a path
    // whose size cannot be found is reported as unread.
    const std::uintmax_t size = fs::file_size(path, error);
    if (error) {
        fleet.addUnread(name, "No se pudo leer el archivo.");
        return;
    }
    if (size > kLargestDocument) {
        fleet.addUnread(name, "Es demasiado grande para ser un informe o una lista de Quenvo.");
        return;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // A stream that failed without reaching the end, such as one that never opened, counts as
    // unreadable.
    if (!in && !in.eof()) {
        fleet.addUnread(name, "No se pudo leer el archivo.");
        return;
    }
    fleet.add(name, text.str());
}

bool isOneOf(const fs::path& path, const std::vector<fs::path>& files) {
    return std::any_of(files.begin(), files.end(), [&](const fs::path& file) {
        std::error_code error;
        // An error, such as an output that does not exist yet, yields false, so the file is kept.
        return fs::equivalent(path, file, error);
    });
}

// A folder's ".json" files at any depth, in name order, except this command's own outputs
// from an earlier run; links are not followed, so that a loop cannot keep the walk going.
void readFolder(report::FleetBuilder& fleet, const fs::path& folder,
                const std::vector<fs::path>& outputs) {
    std::vector<fs::path> files;
    std::error_code error;
    // A walk error ends the loop early: the files found so far are still read, and the folder
    // itself is added once as unread.
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        if (it->is_regular_file(error) && isJsonFileName(it->path()) &&
            !isOneOf(it->path(), outputs)) {
            files.push_back(it->path());
        }
    }
    if (error) {
        fleet.addUnread(folder.string(), "No se pudo recorrer la carpeta entera.");
    }
    // Sorting makes the reading order independent of the order the directory is listed in.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        readFile(fleet, file, file.string());
    }
}

bool writeOutput(const std::string& file, const std::string& text, const char* what) {
    if (ReplaceFileContent(file, text)) {
        return true;
    }
    Say(std::string("No se pudo escribir ") + what + " en «" + file + "».");
    return false;
}

} // namespace

int FleetReportCommand(const FleetReportRequest& request) {
    report::FleetBuilder builder;
    std::vector<fs::path> outputs;
    // Collected before reading, because readFolder needs them to skip this command's own earlier
    // outputs.
    for (const std::string& output : {request.htmlFile, request.jsonFile}) {
        if (!output.empty()) {
            outputs.emplace_back(output);
        }
    }
    for (const std::string& input : request.inputs) {
        const fs::path path(input);
        std::error_code error;
        const fs::file_status status = fs::status(path, error);
        // With an error code, a missing path has a status that is neither a directory nor a
        // regular file, so it ends in the unread branch.
        if (fs::is_directory(status)) {
            readFolder(builder, path, outputs);
        } else if (fs::is_regular_file(status)) {
            readFile(builder, path, input);
        } else {
            builder.addUnread(input, "No existe o no es un archivo.");
        }
    }
    const report::Fleet fleet = builder.build();
    const std::string time = report::Rfc3339Utc(std::chrono::system_clock::now());
    bool written = true;
    if (!request.htmlFile.empty()) {
        written = writeOutput(request.htmlFile, report::FleetPageHtml(fleet, time), "la página");
    }
    if (!request.jsonFile.empty()) {
        // writeOutput comes first in the expression, so the JSON is still written after the page
        // failed.
        written =
            writeOutput(request.jsonFile, report::FleetJson(fleet, time), "los datos") && written;
    }
    std::string line = "Flota: " + std::to_string(fleet.summary.machines) + " equipos, " +
                       std::to_string(fleet.summary.applications) + " aplicaciones";
    if (!fleet.unread.empty()) {
        // With one unread file the line gains "; 1 archivo no leído".
        line += "; " + std::to_string(fleet.unread.size()) +
                (fleet.unread.size() == 1 ? " archivo no leído" : " archivos no leídos");
    }
    Say(line + ".");
    // Unread inputs never change the exit code; only a failed write gives 1.
    return written ? kExitDone : kExitFailed;
}

} // namespace quenvo::cli
