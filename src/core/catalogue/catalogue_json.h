// The catalogue document as JSON: a file parsed into a document, and the walk over its
// values. Kept out of catalogue_loader.h, which the windows include: the JSON library's
// header is costly to compile.
#pragma once

#include "core/catalogue/catalogue_loader.h"

#include <memory>
#include <optional>
#include <simdjson.h>
#include <string>

namespace quenvo {

// A parsed document; the parser owns the memory the root element points into.
struct JsonDocument {
    std::unique_ptr<simdjson::dom::parser> Parser;
    simdjson::dom::element Root;
};

// The parsed document of a file, or nothing when the file is missing, unreadable,
// empty or not well-formed JSON. Nothing is reported.
std::optional<JsonDocument> LoadJsonFile(const std::string& path);

// The recursive walk that creates nodes and fills their records.
void WalkCatalogue(CatalogTree& tree, CatalogueWalkState& state, simdjson::dom::element value,
                   bool topLevel);

// The text of a scalar: strings unchanged, numbers as their decimal text, "True"/"False".
std::string ScalarText(simdjson::dom::element value);

} // namespace quenvo
