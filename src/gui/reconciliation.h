// The two passes that complete a freshly loaded catalogue: marking what is installed
// (with the download sizes) and offering the store's own update. GUI thread only.
#pragma once

class QWidget;

namespace quenvo {

class CatalogTree;
class TForm_app_instalados;

// Marks the catalogue's applications found in the inventory of `inventory` (none when
// null) and fills every application's download size. Raises the invalid-integer error
// of a bad size.
void MarkInstalled(CatalogTree& tree, const TForm_app_instalados* inventory);
// The same for Form1's catalogue and Form_app_instalados.
void MarkInstalled();

// Asks once per store entry listing another version than StoreVersion whether to open
// the store's download page ("Descargar") or the maker's home page ("Visita mi WEB").
void CheckStoreUpdate(const CatalogTree& tree, QWidget* parent);
// The same for Form1's catalogue.
void CheckStoreUpdate();

} // namespace quenvo
