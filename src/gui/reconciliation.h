// The passes that complete a freshly loaded catalogue: marking what is installed (with the
// download sizes and the installed versions), reviewing the updates of installed
// applications, and offering the store's own update. GUI thread only.
#pragma once

#include "core/inventory/update_offers.h"

#include <string>

class QWidget;

namespace quenvo {

class CatalogTree;
class CatalogNode;

// Marks the applications of Form1's catalogue found in its store's inventory and fills
// every application's download size, then runs ReviewUpdates. Raises the invalid-integer
// error of a bad size.
void MarkInstalled();

// Tells the user about the state file (its damage, a catalogue serial not saved) in a
// warning box over the window they are looking at.
void WarnAboutStoreState(const std::string& text);

// Reads what the store remembers; after a run, remembers its installations that ended in
// "Exito" (Form2's jobs) with the versions of the catalogue and of the registry as the
// reconciliation has just read them; then hands Form1 the update offers of its catalogue.
// A damaged state file is set aside and the user warned.
void ReviewUpdates();

// The choices that make a difference for an application of Form1's catalogue.
UpdateChoices UpdateChoicesFor(const CatalogNode& node);
// Keeps the user's choice for the application in the state file, then reviews the offers
// again.
void ChangeUpdateChoice(const CatalogNode& node, UpdateChoice choice);

// Asks once per store entry listing another version than StoreVersion whether to open
// the store's download page ("Descargar") or the maker's home page ("Visita mi WEB").
void CheckStoreUpdate(const CatalogTree& tree, QWidget* parent);
// The same for Form1's catalogue.
void CheckStoreUpdate();

} // namespace quenvo
