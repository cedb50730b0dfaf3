/*
 * Turns a JSON list of applications, each named by file and application name, into entries and
 * back, and maps those entries onto the catalogue tree. ParseSelection checks the document's
 * format and version through checkFormat, then reads each array element with readEntry, raising
 * SelectionFileError with a Spanish message on any problem. ResolveSelection matches entries
 * against OfferedApplications, and SelectionOf turns nodes back into entries. TickExactly is the
 * only function here that changes the tree: it applies a resolved list to the check marks.
 */
#include "core/catalogue/selection_file.h"

#include "core/catalogue/check_tracking.h"
#include "core/catalogue/signed_catalogue.h"
#include "core/common/file_replacement.h"
#include "core/common/json_text.h"
#include "platform/formats/ascii_text.h"

#include <algorithm>
#include <iterator>
#include <simdjson.h>

namespace quenvo {

namespace {

using simdjson::dom::element;

// Counts from one for the reader, so index 0 becomes «La aplicación 1 de la selección».
std::string entryLabel(std::size_t index) {
    return "La aplicación " + std::to_string(index + 1) + " de la selección";
}

// Only "file" and "name" are taken, and other members are ignored. A repeated key overwrites the
// earlier value, and an absent "name" stays empty. The strings are copied because their views end
// with the parser in ParseSelection.
SelectionEntry readEntry(element value, std::size_t index) {
    simdjson::dom::object object;
    if (value.get_object().get(object) != simdjson::SUCCESS) {
        throw SelectionFileError(entryLabel(index) + " no es un objeto JSON.");
    }
    SelectionEntry entry;
    bool hasFile = false;
    for (const simdjson::dom::key_value_pair member : object) {
        std::string_view text;
        const bool isText = member.value.get_string().get(text) == simdjson::SUCCESS;
        if (member.key == "file") {
            if (!isText) {
                throw SelectionFileError(entryLabel(index) +
                                         " tiene un «file» que no es un texto.");
            }
            entry.file = std::string(text);
            hasFile = true;
        } else if (member.key == "name") {
            if (!isText) {
                throw SelectionFileError(entryLabel(index) +
                                         " tiene un «name» que no es un texto.");
            }
            entry.name = std::string(text);
        }
    }
    if (!hasFile) {
        throw SelectionFileError(entryLabel(index) + " no tiene «file».");
    }
    // This is checked after the loop, so only the last "file" value must be non-empty.
    if (entry.file.empty()) {
        throw SelectionFileError(entryLabel(index) + " tiene un «file» vacío.");
    }
    return entry;
}

// The version must read as a 64-bit integer equal to kSelectionFormatVersion. A value of 1.0, the
// text "1" or a number beyond the int64 range fails get_int64, and the message shows the value as
// the parser prints it.
void checkFormat(const simdjson::dom::object& root) {
    std::string_view format;
    if (root.at_key("format").get_string().get(format) != simdjson::SUCCESS ||
        format != kSelectionFormat) {
        throw SelectionFileError(
            "El archivo no es una selección de Quenvo: le falta «\"format\": \"" +
            std::string(kSelectionFormat) + "\"».");
    }
    element version;
    if (root.at_key("version").get(version) != simdjson::SUCCESS) {
        throw SelectionFileError("La selección no indica su versión («version»).");
    }
    std::int64_t number = 0;
    if (version.get_int64().get(number) != simdjson::SUCCESS || number != kSelectionFormatVersion) {
        throw SelectionFileError("La selección es de la versión " + simdjson::to_string(version) +
                                 ", y esta versión de Quenvo lee la versión " +
                                 std::to_string(kSelectionFormatVersion) + ".");
    }
}

// File names compare as Windows compares them, so "Setup.EXE" matches "setup.exe".
bool sameFile(const CatalogNode& node, const std::string& file) {
    return formats::equalsIgnoringAsciiCase(node.Entry.ExeName, file);
}

} // namespace

// An empty "applications" array gives an empty selection, and entries keep the document's order.
std::vector<SelectionEntry> ParseSelection(std::string_view json) {
    simdjson::dom::parser parser;
    element root;
    if (parser.parse(json.data(), json.size()).get(root) != simdjson::SUCCESS) {
        throw SelectionFileError("El archivo de selección no es JSON válido.");
    }
    simdjson::dom::object object;
    if (root.get_object().get(object) != simdjson::SUCCESS) {
        throw SelectionFileError("El archivo no es una selección de Quenvo: no es un objeto JSON.");
    }
    checkFormat(object);
    simdjson::dom::array list;
    if (object.at_key("applications").get_array().get(list) != simdjson::SUCCESS) {
        throw SelectionFileError(
            "La selección no tiene la lista de aplicaciones («applications»).");
    }
    std::vector<SelectionEntry> entries;
    std::size_t index = 0;
    for (const element value : list) {
        entries.push_back(readEntry(value, index++));
    }
    return entries;
}

std::vector<SelectionEntry> ReadSelectionFile(const std::string& path) {
    const std::optional<std::string> text = ReadKeptFile(path);
    if (!text) {
        throw SelectionFileError("No se pudo leer el archivo de selección «" + path + "».");
    }
    return ParseSelection(*text);
}

// Members are written in a fixed order, with each entry on its own line; an empty list ends as
// "[]" on one line. "name" is written even when empty, in the shape ParseSelection reads.
std::string SelectionJson(const std::vector<SelectionEntry>& entries) {
    std::string json = "{\n  \"format\": ";
    AppendJsonString(json, kSelectionFormat);
    json +=
        ",\n  \"version\": " + std::to_string(kSelectionFormatVersion) + ",\n  \"applications\": [";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        json += i == 0 ? "\n    {\"file\": " : ",\n    {\"file\": ";
        AppendJsonString(json, entries[i].file);
        json += ", \"name\": ";
        AppendJsonString(json, entries[i].name);
        json += "}";
    }
    json += entries.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return json;
}

bool WriteSelectionFile(const std::string& path, const std::vector<SelectionEntry>& entries) {
    return ReplaceFileContent(path, SelectionJson(entries));
}

// Walks only the top-level categories and their direct children. A hidden category drops all its
// children, even visible ones, and deeper nodes are never looked at.
std::vector<CatalogNode*> OfferedApplications(const CatalogTree& tree) {
    std::vector<CatalogNode*> offered;
    for (const auto& category : tree.topLevel()) {
        if (!category->visible()) {
            continue;
        }
        for (const auto& application : category->children()) {
            if (application->visible()) {
                offered.push_back(application.get());
            }
        }
    }
    return offered;
}

// Example: offered A and B both use "setup.exe". An entry {"SETUP.EXE", "B"} keeps two candidates,
// the name filter leaves B, and B is taken. With name "" or "C" nothing is left, so "SETUP.EXE" is
// ambiguous. When the file matches a single application, the name is not compared at all.
SelectionResolution ResolveSelection(const CatalogTree& tree,
                                     const std::vector<SelectionEntry>& entries) {
    const std::vector<CatalogNode*> offered = OfferedApplications(tree);
    SelectionResolution resolution;
    for (const SelectionEntry& entry : entries) {
        std::vector<CatalogNode*> candidates;
        std::copy_if(offered.begin(), offered.end(), std::back_inserter(candidates),
                     [&](const CatalogNode* node) { return sameFile(*node, entry.file); });
        if (candidates.size() > 1) {
            std::erase_if(candidates,
                          [&](const CatalogNode* node) { return node->Entry.Name != entry.name; });
            if (candidates.size() != 1) {
                // Ambiguous files are kept once, compared ignoring case, so "setup.exe" and
                // "SETUP.EXE" in two entries give one line. The first spelling seen is the one
                // kept.
                const bool named =
                    std::any_of(resolution.ambiguous.begin(), resolution.ambiguous.end(),
                                [&](const std::string& file) {
                                    return formats::equalsIgnoringAsciiCase(file, entry.file);
                                });
                if (!named) {
                    resolution.ambiguous.push_back(entry.file);
                }
                continue;
            }
        }
        if (candidates.empty()) {
            // Unknown entries are not merged: an entry that appears twice is listed twice.
            resolution.unknown.push_back(entry);
            continue;
        }
        // Pointer comparison drops a later entry that resolves to the same node, so each node
        // appears once, in first-seen order.
        if (std::find(resolution.applications.begin(), resolution.applications.end(),
                      candidates.front()) == resolution.applications.end()) {
            resolution.applications.push_back(candidates.front());
        }
    }
    return resolution;
}

std::vector<std::string> SelectionProblemLines(const SelectionResolution& resolution) {
    std::vector<std::string> lines;
    if (!resolution.unknown.empty()) {
        std::string line = "La selección nombra archivos que el catálogo no ofrece: ";
        for (std::size_t i = 0; i < resolution.unknown.size(); ++i) {
            line += (i == 0 ? "" : ", ") + resolution.unknown[i].file;
        }
        lines.push_back(std::move(line));
    }
    for (const std::string& file : resolution.ambiguous) {
        lines.push_back("Varias aplicaciones del catálogo usan el archivo «" + file +
                        "»: indique cuál con su nombre («name»).");
    }
    return lines;
}

// The application name is kept beside the file so that a later ResolveSelection can tell apart
// applications that share a file.
std::vector<SelectionEntry> SelectionOf(const std::vector<CatalogNode*>& applications) {
    std::vector<SelectionEntry> entries;
    entries.reserve(applications.size());
    for (const CatalogNode* node : applications) {
        entries.push_back({node->Entry.ExeName, node->Entry.Name});
    }
    return entries;
}

// Only the exact text "si" counts as installed; any other value, including empty text or another
// letter case, drops the node.
std::vector<CatalogNode*> InstalledApplications(const CatalogTree& tree) {
    std::vector<CatalogNode*> installed = OfferedApplications(tree);
    std::erase_if(installed,
                  [](const CatalogNode* node) { return node->Entry.IsInstalled != "si"; });
    return installed;
}

// Unticking first means no earlier tick survives. Each parent is expanded because
// ChosenApplications walks only shown nodes, so a ticked application under a collapsed category
// would otherwise be left out.
void TickExactly(CatalogTree& tree, const std::vector<CatalogNode*>& applications) {
    UncheckAll(tree);
    for (CatalogNode* node : applications) {
        SetCheckTracked(tree, *node, CheckState::Checked);
        if (node->parent() != nullptr) {
            tree.setExpanded(*node->parent(), true);
        }
    }
}

} // namespace quenvo
