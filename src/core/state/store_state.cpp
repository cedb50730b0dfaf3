/*
 * Reads and writes the store's state file. Reading parses the file through simdjson's DOM into a
 * StoreState, and the readers throw NotAState at the first member of the wrong type.
 * LoadStoreState treats that like a file that is not JSON: it renames the file aside and starts
 * empty with a warning. Writing builds the JSON text by hand in a fixed member order and leaves
 * out applications with nothing to remember. It copies back the root members it does not know, as
 * the raw JSON text kept at reading.
 */
#include "core/state/store_state.h"

#include "core/catalogue/catalogue_json.h"
#include "core/common/file_replacement.h"
#include "core/common/json_text.h"
#include "core/log/run_log.h"
#include "core/log/run_log_lines.h"
#include "platform/clock.h"

#include <ctime>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace quenvo {

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

// Thrown inside the reader for a document that does not hold the store's state.
struct NotAState {};

// The type is checked first, which is what lets value_unsafe skip its own check.
std::string stringOf(element value) {
    if (value.type() != element_type::STRING) {
        throw NotAState{};
    }
    return std::string(value.get_string().value_unsafe());
}

simdjson::dom::object objectOf(element value) {
    if (value.type() != element_type::OBJECT) {
        throw NotAState{};
    }
    return value.get_object().value_unsafe();
}

// Unlike at the root, members it does not know are ignored here, and missing ones stay empty. A
// repeated "placedFiles" adds its files to those already read.
InstallRecord readInstallRecord(element value) {
    InstallRecord record;
    for (const auto field : objectOf(value)) {
        if (field.key == "file") {
            record.file = stringOf(field.value);
        } else if (field.key == "catalogueVersion") {
            record.catalogueVersion = stringOf(field.value);
        } else if (field.key == "registryVersion") {
            record.registryVersion = stringOf(field.value);
        } else if (field.key == "placedFolder") {
            record.placed.folder = stringOf(field.value);
        } else if (field.key == "placedFiles") {
            simdjson::dom::array files;
            if (field.value.get_array().get(files) != simdjson::SUCCESS) {
                throw NotAState{};
            }
            for (const element file : files) {
                record.placed.files.push_back(stringOf(file));
            }
        }
    }
    return record;
}

ApplicationState readApplication(element value) {
    ApplicationState application;
    for (const auto field : objectOf(value)) {
        if (field.key == "lastInstall") {
            application.lastInstall = readInstallRecord(field.value);
        } else if (field.key == "skippedVersion") {
            application.skippedVersion = stringOf(field.value);
        } else if (field.key == "held") {
            // Only a JSON true or false is accepted; a number or a string makes the whole file
            // damaged.
            if (field.value.type() != element_type::BOOL) {
                throw NotAState{};
            }
            application.held = field.value.get_bool().value_unsafe();
        }
    }
    return application;
}

// A record that is not whole is dropped rather than the whole state set aside: at worst a
// restart goes unmentioned.
std::optional<RestartRequest> readRestartRequest(element value) {
    simdjson::dom::object object;
    std::int64_t time = 0;
    std::string_view file;
    if (value.get_object().get(object) != simdjson::SUCCESS ||
        object.at_key("time").get_int64().get(time) != simdjson::SUCCESS ||
        object.at_key("file").get_string().get(file) != simdjson::SUCCESS) {
        return std::nullopt;
    }
    return RestartRequest{time, std::string(file)};
}

StoreState readState(element root) {
    StoreState state;
    bool formatNamed = false;
    for (const auto member : objectOf(root)) {
        if (member.key == "format") {
            // A repeated "format" is decided by its last occurrence. The file is rejected below
            // unless that one names the store's format.
            formatNamed = stringOf(member.value) == kStoreStateFormat;
        } else if (member.key == "formatVersion") {
            // Any integer is accepted as the version; its value is never compared.
            if (member.value.type() != element_type::INT64 &&
                member.value.type() != element_type::UINT64) {
                throw NotAState{};
            }
        } else if (member.key == "highestCatalogueSerial") {
            // A negative value makes the file damaged. So does a value the parser types as UINT64,
            // since only INT64 passes.
            if (member.value.type() != element_type::INT64 ||
                member.value.get_int64().value_unsafe() < 0) {
                throw NotAState{};
            }
            state.highestCatalogueSerial = member.value.get_int64().value_unsafe();
        } else if (member.key == "restartRequested") {
            state.restartRequested = readRestartRequest(member.value);
        } else if (member.key == "applications") {
            // A repeated "applications" replaces the earlier one instead of merging with it.
            state.applications.clear();
            for (const auto application : objectOf(member.value)) {
                state.applications[std::string(application.key)] =
                    readApplication(application.value);
            }
        } else {
            // The member is kept as JSON text so that StoreStateJson can write it back unchanged.
            state.otherMembers.emplace_back(std::string(member.key),
                                            simdjson::to_string(member.value));
        }
    }
    if (!formatNamed) {
        throw NotAState{};
    }
    return state;
}

std::string timeStamp() {
    std::tm local{};
    if (!platform::localTime(std::time(nullptr), local)) {
        // On failure the stamp is "0", giving a name ending in ".damaged-0".
        return "0";
    }
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

// Moves a damaged file out of the way, keeping it for whoever wants to look at it; the
// name it now has, or nothing when it could not be moved.
std::optional<std::string> setAside(const std::string& path) {
    const std::string stem = path + ".damaged-" + timeStamp();
    std::error_code error;
    // Tries the plain stem first, then "-2" up to "-99". A name that exists, or whose existence
    // cannot be checked, is passed over. The first rename that fails ends the search.
    for (int attempt = 1; attempt < 100; ++attempt) {
        const std::string aside = attempt == 1 ? stem : stem + "-" + std::to_string(attempt);
        if (std::filesystem::exists(aside, error) || error) {
            continue;
        }
        std::filesystem::rename(path, aside, error);
        if (!error) {
            return aside;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

std::string fileName(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

// Opens each member of an object: the first after a bare line break, the others after a comma.
// `first` belongs to the object being written, so each nesting level keeps its own.
void appendMember(std::string& out, std::string_view indent, std::string_view name, bool& first) {
    out += first ? "\n" : ",\n";
    first = false;
    out += indent;
    AppendJsonString(out, name);
    out += ": ";
}

} // namespace

LoadedStoreState LoadStoreState(const std::string& path) {
    std::error_code error;
    // Only a status of "not found" counts as missing. Any other outcome, an error included, goes
    // on to the read.
    if (std::filesystem::status(path, error).type() == std::filesystem::file_type::not_found) {
        return {};
    }
    if (std::optional<JsonDocument> document = LoadJsonFile(path)) {
        try {
            return {readState(document->Root), {}};
        } catch (const NotAState&) {
            // Told below, as for a file that is not JSON at all.
        }
    }
    LoadedStoreState loaded;
    // Only the new file name goes in the message, not its folder.
    if (const std::optional<std::string> aside = setAside(path)) {
        loaded.warning = "El archivo de estado de Quenvo estaba dañado: se apartó como \"" +
                         fileName(*aside) +
                         "\" y Quenvo empieza de nuevo sin recordar instalaciones ni elecciones "
                         "de actualización.";
    } else {
        loaded.warning = "El archivo de estado de Quenvo \"" + path +
                         "\" está dañado y no se pudo apartar: Quenvo sigue sin recordar "
                         "instalaciones ni elecciones de actualización.";
    }
    LogLine(StateFileLine(loaded.warning));
    return loaded;
}

// Known members are written in a fixed order with two spaces of indent per level. Unknown members
// come after them, whatever their place in the file was.
std::string StoreStateJson(const StoreState& state) {
    std::string out = "{";
    bool first = true;
    appendMember(out, "  ", "format", first);
    AppendJsonString(out, kStoreStateFormat);
    appendMember(out, "  ", "formatVersion", first);
    out += std::to_string(kStoreStateFormatVersion);
    appendMember(out, "  ", "applications", first);
    out += "{";
    bool firstApplication = true;
    for (const auto& [name, application] : state.applications) {
        // An application with nothing to remember is left out, so clearing its last piece drops
        // its entry from the file.
        if (application.empty()) {
            continue;
        }
        appendMember(out, "    ", name, firstApplication);
        out += "{";
        bool firstField = true;
        if (application.lastInstall) {
            const InstallRecord& record = *application.lastInstall;
            appendMember(out, "      ", "lastInstall", firstField);
            out += "{\"file\": ";
            AppendJsonString(out, record.file);
            out += ", \"catalogueVersion\": ";
            AppendJsonString(out, record.catalogueVersion);
            out += ", \"registryVersion\": ";
            AppendJsonString(out, record.registryVersion);
            // The placed folder and files are written together, and only when `placed` is not
            // empty.
            if (!record.placed.empty()) {
                out += ", \"placedFolder\": ";
                AppendJsonString(out, record.placed.folder);
                out += ", \"placedFiles\": [";
                for (std::size_t i = 0; i < record.placed.files.size(); ++i) {
                    out += i == 0 ? "" : ", ";
                    AppendJsonString(out, record.placed.files[i]);
                }
                out += "]";
            }
            out += "}";
        }
        if (!application.skippedVersion.empty()) {
            appendMember(out, "      ", "skippedVersion", firstField);
            AppendJsonString(out, application.skippedVersion);
        }
        if (application.held) {
            appendMember(out, "      ", "held", firstField);
            out += "true";
        }
        out += "\n    }";
    }
    // `firstApplication` still being true means nothing was written, which gives "{}" on the same
    // line instead of a closing brace on its own line.
    out += firstApplication ? "}" : "\n  }";
    // Tests presence, not value, so a serial of 0 is still written.
    if (state.highestCatalogueSerial) {
        appendMember(out, "  ", "highestCatalogueSerial", first);
        out += std::to_string(*state.highestCatalogueSerial);
    }
    if (state.restartRequested) {
        appendMember(out, "  ", "restartRequested", first);
        out += "{\"time\": " + std::to_string(state.restartRequested->time) + ", \"file\": ";
        AppendJsonString(out, state.restartRequested->file);
        out += "}";
    }
    // Each name is written with the raw text read for it. The readers send the known names
    // elsewhere, so none of these repeats a member written above.
    for (const auto& [name, value] : state.otherMembers) {
        appendMember(out, "  ", name, first);
        out += value;
    }
    out += "\n}\n";
    return out;
}

bool SaveStoreState(const std::string& path, const StoreState& state) {
    return ReplaceFileContent(path, StoreStateJson(state));
}

std::string StateLockPath(const std::string& statePath) {
    // Either separator ends the folder. "C:\data\state.json" gives "C:\data\state.lock", and a
    // bare "state.json" gives "state.lock".
    const std::size_t folderEnd = statePath.find_last_of("/\\");
    return (folderEnd == std::string::npos ? std::string() : statePath.substr(0, folderEnd + 1)) +
           "state.lock";
}

} // namespace quenvo
