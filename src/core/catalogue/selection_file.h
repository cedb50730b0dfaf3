// A selection of applications kept in a file, so that the same choice can be made again on
// another machine or by a deployment tool: JSON with English keys,
//   {"format": "quenvo-selection", "version": 1,
//    "applications": [{"file": "editor_setup.exe", "name": "Editor"}]}.
// An application is found by the catalogue's file name (the name the SHA-256 list uses too);
// "name" only chooses between applications that share a file name. The catalogue's tree is
// read and changed on the calling thread only (the GUI thread in the window).
#pragma once

#include "core/catalogue/catalog_tree.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quenvo {

inline constexpr const char* kSelectionFormat = "quenvo-selection";
inline constexpr int kSelectionFormatVersion = 1;

struct SelectionEntry {
    // The catalogue's file name (TCatalogEntry::ExeName).
    std::string file;
    // The catalogue's application name; may be empty.
    std::string name;
};

// A selection that cannot be read: the message says why, in Spanish.
class SelectionFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Reads a selection document. Strict: a document that is not JSON, names another format or
// version, has no "applications" array, or an entry without a text "file" (or with a
// "name" that is not text) raises SelectionFileError. Other members are ignored.
std::vector<SelectionEntry> ParseSelection(std::string_view json);
// The same for a file; one that cannot be read raises SelectionFileError naming it.
std::vector<SelectionEntry> ReadSelectionFile(const std::string& path);

// The document for `entries`, one application a line.
std::string SelectionJson(const std::vector<SelectionEntry>& entries);
// Writes it to `path` in one step. False when it cannot be written.
bool WriteSelectionFile(const std::string& path, const std::vector<SelectionEntry>& entries);

// The applications the store offers: those of visible categories that are visible
// themselves (the first category is hidden at each load), in tree order. A collapsed
// category's applications are offered all the same.
std::vector<CatalogNode*> OfferedApplications(const CatalogTree& tree);

// What a selection names in a catalogue.
struct SelectionResolution {
    // The applications found, in the selection's order, each once.
    std::vector<CatalogNode*> applications;
    // The entries whose file name no offered application has.
    std::vector<SelectionEntry> unknown;
    // File names that several offered applications share, where the entry's name did not
    // tell which one is meant.
    std::vector<std::string> ambiguous;

    bool complete() const { return unknown.empty() && ambiguous.empty(); }
};

// Finds each entry among the offered applications by file name, compared as Windows
// compares file names (ASCII letter case ignored). When several share it, the one whose
// application name equals the entry's is taken; when that does not single one out, the
// entry is ambiguous.
SelectionResolution ResolveSelection(const CatalogTree& tree,
                                     const std::vector<SelectionEntry>& entries);

// What the user reads about a resolution that is not complete, one line each:
// "La selección nombra archivos que el catálogo no ofrece: a.exe, b.exe" and
// "Varias aplicaciones del catálogo usan el archivo «x.exe»: indique cuál con «name»".
std::vector<std::string> SelectionProblemLines(const SelectionResolution& resolution);

// A selection of `applications`: their file and application names.
std::vector<SelectionEntry> SelectionOf(const std::vector<CatalogNode*>& applications);

// The offered applications that the installed marks (MarkInstalled) found installed.
std::vector<CatalogNode*> InstalledApplications(const CatalogTree& tree);

// Unticks every node, then ticks exactly `applications` (their categories following them)
// and expands their categories, so that the hand-off to the installer takes them.
void TickExactly(CatalogTree& tree, const std::vector<CatalogNode*>& applications);

} // namespace quenvo
