// Reading the catalogue document into the catalogue tree.
//
// The document's top level is an object of categories; each category is an object of
// applications; each application is an object of exactly 13 scalars whose order, not
// names, says what they are. Runs on the GUI thread; the walk is not re-entrant.
#pragma once

#include "core/catalogue/catalog_tree.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace quenvo {

// The working state of one walk.
struct CatalogueWalkState {
    CatalogNode* CurrentCategoryNode = nullptr;
    TCatalogEntry* CurrentEntry = nullptr;
    std::int32_t ValueCounter = 0;
};

// Raised for a null scalar in the catalogue.
class NullValueError : public std::runtime_error {
  public:
    NullValueError()
        : std::runtime_error("El catálogo tiene un valor nulo donde espera un texto o un número") {}
};

// Rebuilds the tree from the catalogue file and expands every node. A file that gives no
// document, or whose top level is not an object, leaves the tree empty. A value that
// cannot be read raises; the nodes made so far then stay, not expanded.
void LoadCatalogue(CatalogTree& tree, CatalogueWalkState& state, const std::string& path);

// Hides the first category, and with it its applications.
void HideFirstCategory(CatalogTree& tree);

} // namespace quenvo
